// What the launcher store's slices share: their view of the whole store, and how a failed
// read or change shows on screen.
import { errorText, invoke, logCommandError, type CommandArgs } from "../../bridge";
import type { LauncherState } from "../../bridge/records";
import type { SetState } from "../createStore";
import type { LauncherStore } from "../launcherStore";

export type Slice<T> = (set: SetState<LauncherStore>, get: () => LauncherStore) => T;

type ListCommand = "get_profiles" | "get_versions" | "get_wardrobe";
type ListKey = "profiles" | "versions" | "wardrobe";
type ChangeCommand = "select_profile" | "select_version";

export function feedback(set: SetState<LauncherStore>, get: () => LauncherStore) {
  const fail = (command: string, error: unknown) => {
    logCommandError(command, error);
    set({ lastError: errorText(error) });
  };

  return {
    fail,

    // A failed list read keeps the list on screen and shows why.
    async fetchList(command: ListCommand, key: ListKey) {
      try {
        const list = await invoke(command);
        set({ [key]: Array.isArray(list) ? list : [] });
      } catch (error) {
        fail(command, error);
      }
    },

    // A failed change is undone on screen by reading back what the back end holds.
    async change<C extends ChangeCommand>(
      command: C,
      args: CommandArgs<C>,
      apply: (s: LauncherState) => LauncherState,
    ) {
      try {
        await invoke(command, args);
      } catch (error) {
        fail(command, error);
        await get().fetchState();
        return;
      }
      const state = get().state;
      if (state) set({ state: apply(state) });
    },

    patchState(patch: Partial<LauncherState>) {
      const state = get().state;
      if (state) set({ state: { ...state, ...patch } });
    },
  };
}
