// The decorative layers over the window: December snow, the New Year, and out of season the star
// layer for a privileged account. None is mounted while visual effects are off.
import "./seasonal.css";
import { ChristmasLayer, SEASON_CHECK_MS } from "./christmas/ChristmasLayer";
import { NewYearLayer } from "./newyear/NewYearLayer";
import { isAnySeason } from "./rules";
import { useClockDate } from "./useClock";
import { VipLayer } from "./vip/VipLayer";

interface SeasonalLayersProps {
  visualEffects: boolean;
  reduced: boolean;
  privileged: boolean;
}

export function SeasonalLayers({ visualEffects, reduced, privileged }: SeasonalLayersProps) {
  const date = useClockDate(SEASON_CHECK_MS);
  if (!visualEffects) return null;
  return (
    <>
      <ChristmasLayer reduced={reduced} />
      <NewYearLayer reduced={reduced} />
      {privileged && !isAnySeason(date) ? <VipLayer reduced={reduced} /> : null}
    </>
  );
}
