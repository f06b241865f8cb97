// The start-up calls, the availability probe and the profile refresh of the root.
import { useEffect } from "preact/hooks";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { useAuthStore } from "../stores/authStore";
import { useLauncherStore } from "../stores/launcherStore";
import { setWebviewZoom } from "../window/windowControls";
import { zoomFactor } from "./zoom";

export const PROBE_INTERVAL_MS = 30_000;

async function applyStartZoom(): Promise<void> {
  const factor = zoomFactor(window.screen.width, window.devicePixelRatio);
  if (!(await setWebviewZoom(factor))) document.documentElement.style.setProperty("zoom", String(factor));
}

export function useStartup(): void {
  useEffect(() => {
    void useAuthStore.getState().init();
    const launcher = useLauncherStore.getState();
    void launcher.fetchState();
    void launcher.fetchProfiles();
    void launcher.fetchVersions();
    void applyStartZoom();
  }, []);

  useEffect(() => {
    const status = useApiStatusStore.getState();
    void status.check();
    const timer = setInterval(() => void status.check(), PROBE_INTERVAL_MS);
    const online = () => void status.check();
    const offline = () => status.markOffline();
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    return () => {
      clearInterval(timer);
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
    };
  }, []);
}

// The token refresh is awaited first: the skin refresh reads the account with it.
export function useProfileRefresh(selectedProfileId: string | null | undefined): void {
  useEffect(() => {
    if (!selectedProfileId) return;
    const launcher = useLauncherStore.getState();
    void (async () => {
      await launcher.refreshProfileToken(selectedProfileId);
      await launcher.refreshProfileSkin(selectedProfileId);
    })();
  }, [selectedProfileId]);
}
