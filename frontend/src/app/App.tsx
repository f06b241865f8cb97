// The root of the interface: background, top bar, the shown view and the window-wide settings.
import { lazy, Suspense } from "preact/compat";
import { useCallback, useEffect, useState } from "preact/hooks";
import { AccountDialog } from "../account/AccountDialog";
import { isPrivileged } from "../account/accountDisplay";
import { useAccountLinkStore } from "../account/accountLinkStore";
import { AdPanel } from "../ads/AdPanel";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { useSettingsSync } from "../account/useSettingsSync";
import { ONBOARDING_KEY, Onboarding } from "../onboarding/Onboarding";
import { useLauncherStore } from "../stores/launcherStore";
import { UpdateOverlay } from "../update/UpdateOverlay";
import { useUpdateChecks } from "../update/useUpdateChecks";
import { viewComponents } from "../views/registry";
import { Background, backgroundShown } from "./Background";
import { DragRegion } from "./DragRegion";
import { ErrorNotice } from "./ErrorNotice";
import { ProfilesNotice } from "./ProfilesNotice";
import { prefersReducedMotion } from "./media";
import { TopBar } from "./TopBar";
import { useProfileRefresh, useStartup } from "./useStartup";
import { useWindowSettings } from "./useWindowSettings";
import { useSystemPrefersDark, useWindowSize } from "./useWindowState";
import { ViewHost } from "./ViewHost";
import { toggleView, type View } from "./views";

// The seasonal layers start once the window's background is shown whole: their code and their
// first scenes stay off the first whole paint.
const SeasonalLayers = lazy(() =>
  backgroundShown()
    .then(() => import("../seasonal/SeasonalLayers"))
    .then((layers) => ({ default: layers.SeasonalLayers })),
);

export function App() {
  const [view, setView] = useState<View>("dashboard");
  const [accountOpen, setAccountOpen] = useState(false);
  const [onboarding, setOnboarding] = useState(() => readOnboardingFlag() !== "true");
  const state = useLauncherStore((s) => s.state);
  const size = useWindowSize();
  const systemPrefersDark = useSystemPrefersDark();
  const apiAvailable = useApiStatusStore((s) => s.available);
  const privileged = useAccountLinkStore((s) => isPrivileged(s.user));
  const ads = apiAvailable && !privileged;

  useStartup();
  useUpdateChecks();
  useEffect(() => void useAccountLinkStore.getState().init(), []);
  useSettingsSync(state);
  useWindowSettings(state, systemPrefersDark);
  useProfileRefresh(state?.selectedProfileId);

  const reduced = state?.reduceMotion === true || prefersReducedMotion();
  const back = () => setView("dashboard");
  const closeAccount = useCallback(() => setAccountOpen(false), []);
  const completeOnboarding = useCallback(() => {
    writeOnboardingFlag();
    setOnboarding(false);
  }, []);

  // The dashboard waits for the settings record.
  const render = (shown: View) => {
    if (shown === "dashboard" && !state) return null;
    const Shown = viewComponents[shown];
    return (
      <Suspense fallback={null}>
        <Shown onBack={back} />
      </Suspense>
    );
  };

  return (
    <div class="relative h-full w-full overflow-hidden bg-kelo-bg font-sans text-kelo-text">
      <Background width={size.width} height={size.height} />
      {onboarding ? <Onboarding onComplete={completeOnboarding} reduced={reduced} /> : null}
      <Suspense fallback={null}>
        <SeasonalLayers visualEffects={state?.visualEffects !== false} reduced={reduced} privileged={privileged} />
      </Suspense>
      <DragRegion />
      <TopBar
        view={view}
        accountOpen={accountOpen}
        onToggleView={(pressed) => setView((current) => toggleView(current, pressed))}
        onToggleAccount={() => setAccountOpen((open) => !open)}
        viewsInert={onboarding}
      />
      <main class="absolute inset-0 z-10 overflow-y-auto pt-16">
        <div class="mx-auto flex w-full max-w-[1800px] justify-center gap-4 px-4 pb-8">
          {ads ? <AdPanel side="left" pageWidth={size.width} /> : null}
          <div class="w-full max-w-[1152px]">
            <ViewHost view={view} reduced={reduced} reentry={state !== null} render={render} />
          </div>
          {ads ? <AdPanel side="right" pageWidth={size.width} /> : null}
        </div>
      </main>
      {accountOpen ? <AccountDialog onClose={closeAccount} /> : null}
      <ErrorNotice />
      <ProfilesNotice />
      <UpdateOverlay />
    </div>
  );
}

// The first-run flag in local storage; a page without storage shows the overlay every time.
function readOnboardingFlag(): string | null {
  try {
    return localStorage.getItem(ONBOARDING_KEY);
  } catch {
    return null;
  }
}

function writeOnboardingFlag(): void {
  try {
    localStorage.setItem(ONBOARDING_KEY, "true");
  } catch {
    // Shown again at the next start.
  }
}
