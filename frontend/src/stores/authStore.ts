// The back end's account-service user, kept current by its events.
import { errorText, invoke, listen, logCommandError } from "../bridge";
import { createStore } from "./createStore";
import type { KeloUser } from "./types";

export interface AuthStore {
  user: KeloUser | null;
  loading: boolean;
  error: string;
  initialized: boolean;
  init(): Promise<void>;
}

export const useAuthStore = createStore<AuthStore>((set, get) => {
  const subscribe = async <T>(event: string, handler: (payload: T) => void) => {
    try {
      await listen<T>(event, handler);
    } catch (error) {
      logCommandError(`plugin:event|listen ${event}`, error);
    }
  };

  return {
    user: null,
    loading: false,
    error: "",
    initialized: false,

    async init() {
      if (get().initialized) return;
      set({ initialized: true });
      await subscribe<KeloUser | null>("kelo-auth-changed", (user) =>
        set({ user: user ?? null, loading: false, error: "" }),
      );
      await subscribe<string>("kelo-auth-error", (message) => set({ error: errorText(message), loading: false }));
      set({ loading: true });
      try {
        set({ user: (await invoke<KeloUser | null>("kelo_get_user")) ?? null });
      } catch (error) {
        set({ error: errorText(error) });
      }
      set({ loading: false });
    },
  };
});
