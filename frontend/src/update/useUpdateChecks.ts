// When the root checks for updates: at start (forced), on every focus of the window and
// every 360 minutes (both at most once per 300 s).
import { useEffect } from "preact/hooks";
import { useUpdateStore } from "./updateStore";

export const CHECK_INTERVAL_MS = 360 * 60_000;

export function useUpdateChecks(): void {
  useEffect(() => {
    const store = useUpdateStore.getState();
    void store.check(true);
    const onFocus = () => void store.check(false);
    const onHide = () => store.detach();
    window.addEventListener("focus", onFocus);
    window.addEventListener("pagehide", onHide);
    const timer = setInterval(() => void store.check(false), CHECK_INTERVAL_MS);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("pagehide", onHide);
      clearInterval(timer);
    };
  }, []);
}
