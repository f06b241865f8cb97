// The settings record: read at start, written whole on every change.
import { invoke, invokeOrDefault } from "../../bridge";
import type { LauncherState } from "../../bridge/records";
import { feedback, type Slice } from "./slice";

export interface SettingsSlice {
  state: LauncherState | null;
  // The text of the last failure that changed what the screen would show; empty when none.
  lastError: string;
  clearError(): void;
  fetchState(): Promise<void>;
  updateState(newState: LauncherState): Promise<void>;
}

export const settingsSlice: Slice<SettingsSlice> = (set, get) => {
  const { fail } = feedback(set, get);
  return {
    state: null,
    lastError: "",
    clearError: () => set({ lastError: "" }),

    async fetchState() {
      const state = await invokeOrDefault("get_launcher_state");
      if (state) set({ state });
    },

    async updateState(newState) {
      set({ state: newState });
      try {
        await invoke("update_launcher_state", { newState });
      } catch (error) {
        fail("update_launcher_state", error);
        await get().fetchState();
      }
    },
  };
};
