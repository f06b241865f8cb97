import type { LauncherState } from "../../../bridge/records";
import { useLauncherStore } from "../../../stores/launcherStore";

export type WriteSettings = (patch: Partial<LauncherState>) => Promise<void>;

// The loaded settings and a writer that sends the whole record with the patch applied.
export function useSettingsWriter(): [LauncherState, WriteSettings] {
  const state = useLauncherStore((s) => s.state) as LauncherState;
  const write: WriteSettings = (patch) => {
    const store = useLauncherStore.getState();
    const current = store.state;
    if (!current) return Promise.resolve();
    return store.updateState({ ...current, ...patch });
  };
  return [state, write];
}
