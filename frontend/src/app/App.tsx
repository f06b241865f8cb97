// The root of the interface: background, top bar, the shown view and the window-wide settings.
import { Suspense } from "preact/compat";
import { useCallback, useState } from "preact/hooks";
import { AccountDialog } from "../account/AccountDialog";
import { usePrivilegedAccount } from "../seasonal/privileged";
import { SeasonalLayers } from "../seasonal/SeasonalLayers";
import { useLauncherStore } from "../stores/launcherStore";
import { viewComponents } from "../views/registry";
import { Background } from "./Background";
import { DragRegion } from "./DragRegion";
import { ErrorNotice } from "./ErrorNotice";
import { prefersReducedMotion } from "./media";
import { TopBar } from "./TopBar";
import { useProfileRefresh, useStartup } from "./useStartup";
import { useWindowSettings } from "./useWindowSettings";
import { useSystemPrefersDark, useWindowSize } from "./useWindowState";
import { ViewHost } from "./ViewHost";
import { toggleView, type View } from "./views";

export function App() {
  const [view, setView] = useState<View>("dashboard");
  const [accountOpen, setAccountOpen] = useState(false);
  const state = useLauncherStore((s) => s.state);
  const size = useWindowSize();
  const systemPrefersDark = useSystemPrefersDark();
  const privileged = usePrivilegedAccount();

  useStartup();
  useWindowSettings(state, systemPrefersDark);
  useProfileRefresh(state?.selectedProfileId);

  const reduced = state?.reduceMotion === true || prefersReducedMotion();
  const back = () => setView("dashboard");
  const closeAccount = useCallback(() => setAccountOpen(false), []);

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
      <SeasonalLayers visualEffects={state?.visualEffects !== false} reduced={reduced} privileged={privileged} />
      <DragRegion />
      <TopBar
        view={view}
        accountOpen={accountOpen}
        onToggleView={(pressed) => setView((current) => toggleView(current, pressed))}
        onToggleAccount={() => setAccountOpen((open) => !open)}
      />
      <main class="absolute inset-0 z-10 overflow-y-auto pt-16">
        <div class="mx-auto flex w-full max-w-[1800px] justify-center gap-4 px-4 pb-8">
          <div class="w-full max-w-[1152px]">
            <ViewHost view={view} reduced={reduced} reentry={state !== null} render={render} />
          </div>
        </div>
      </main>
      {accountOpen ? <AccountDialog onClose={closeAccount} /> : null}
      <ErrorNotice />
    </div>
  );
}
