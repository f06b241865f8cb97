// The settings sync of the root: the account's values are merged in when the link or a
// group switch changes, and the local settings are pushed 1200 ms after their latest change.
// Nothing is pushed before the account's settings have been read and merged: a push first
// would overwrite the account's values with the local ones.
import { useEffect, useRef } from "preact/hooks";
import type { LauncherState } from "../bridge/records";
import { useLauncherStore } from "../stores/launcherStore";
import { useAccountLinkStore } from "./accountLinkStore";
import { anySyncFlag, mergeSyncedSettings, syncKey } from "./settingsSync";

export const PUSH_DELAY_MS = 1200;

export function useSettingsSync(state: LauncherState | null): void {
  const token = useAccountLinkStore((s) => s.token);
  const remote = useAccountLinkStore((s) => s.settings);
  const lastKey = useRef("");

  useEffect(() => {
    if (!token || !state || !remote) return;
    const key = syncKey(token, state);
    if (key === lastKey.current) return;
    lastKey.current = key;
    if (!anySyncFlag(state) || Object.keys(remote).length === 0) return;
    void useLauncherStore.getState().updateState(mergeSyncedSettings(state, remote));
  }, [token, state, remote]);

  useEffect(() => {
    if (!token || !state || !remote || !anySyncFlag(state)) return;
    if (lastKey.current !== syncKey(token, state)) return;
    const timer = setTimeout(() => {
      const current = useLauncherStore.getState().state;
      if (current) void useAccountLinkStore.getState().pushSettings(current);
    }, PUSH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [token, state, remote]);
}
