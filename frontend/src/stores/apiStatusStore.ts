// Whether the maker's service answers: one probe at a time, given up after 5 s.
import { apiBaseUrl } from "../config";
import { createStore } from "./createStore";

export const PROBE_TIMEOUT_MS = 5000;

export interface ApiStatusStore {
  available: boolean;
  checked: boolean;
  checking: boolean;
  check(): Promise<boolean>;
  markOffline(): void;
}

export const useApiStatusStore = createStore<ApiStatusStore>((set, get) => ({
  available: true,
  checked: false,
  checking: false,

  async check() {
    if (get().checking) return get().available;
    set({ checking: true });
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), PROBE_TIMEOUT_MS);
    let available: boolean;
    try {
      const response = await fetch(`${apiBaseUrl()}/launcher/config`, {
        method: "GET",
        cache: "no-store",
        signal: abort.signal,
      });
      available = response.ok;
    } catch {
      available = false;
    } finally {
      clearTimeout(timer);
    }
    set({ available, checked: true, checking: false });
    return available;
  },

  markOffline: () => set({ available: false, checked: true }),
}));
