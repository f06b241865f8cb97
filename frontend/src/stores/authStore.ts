// The back end's account-service user, kept current by its events.
import { errorText, invoke, listen, logCommandError, type EventName, type Events } from "../bridge";
import { createStore } from "./createStore";
import type { KeloUser } from "../bridge/records";

export interface AuthStore {
  user: KeloUser | null;
  loading: boolean;
  error: string;
  initialized: boolean;
  init(): Promise<void>;
}

export const useAuthStore = createStore<AuthStore>((set, get) => {
  const subscribe = async <E extends EventName>(event: E, handler: (payload: Events[E]) => void) => {
    try {
      await listen(event, handler);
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
      await subscribe("kelo-auth-changed", (user) => set({ user: user ?? null, loading: false, error: "" }));
      await subscribe("kelo-auth-error", (message) => set({ error: errorText(message), loading: false }));
      set({ loading: true });
      try {
        set({ user: (await invoke("kelo_get_user")) ?? null });
      } catch (error) {
        set({ error: errorText(error) });
      }
      set({ loading: false });
    },
  };
});
