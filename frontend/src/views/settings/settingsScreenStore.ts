// What the settings screen reads besides the settings record: the Java runtimes, the storage
// figures and the status line of the cache actions. Emptied each time the screen opens.
import { errorText, invoke, invokeOrDefault } from "../../bridge";
import type { JavaInstallation, StorageUsage } from "../../bridge/records";
import { t } from "../../i18n";
import { createStore } from "../../stores/createStore";
import { formatBytes } from "./settingsRules";

export interface SettingsScreenState {
  // Null until the first scan has answered.
  runtimes: JavaInstallation[] | null;
  storage: StorageUsage | null;
  storageLoading: boolean;
  // The last result or failure of verify, clear or refresh.
  status: string;
  // Verify or clear under way: one at a time, and neither is offered again before it ends.
  cacheActionRunning: boolean;
  reset(): void;
  loadRuntimes(): Promise<void>;
  loadStorage(): Promise<void>;
  verifyAndRepair(): Promise<void>;
  clearCache(): Promise<void>;
}

export const useSettingsScreenStore = createStore<SettingsScreenState>((set) => ({
  runtimes: null,
  storage: null,
  storageLoading: false,
  status: "",
  cacheActionRunning: false,

  reset: () => set({ runtimes: null, storage: null, storageLoading: false, status: "", cacheActionRunning: false }),

  async loadRuntimes() {
    const list = await invokeOrDefault("list_java_installations", {}, [] as JavaInstallation[]);
    set({ runtimes: Array.isArray(list) ? list : [] });
  },

  async loadStorage() {
    set({ storageLoading: true });
    try {
      set({ storage: await invoke("get_storage_usage") });
    } catch (error) {
      set({ storage: null, status: errorText(error) });
    } finally {
      set({ storageLoading: false });
    }
  },

  verifyAndRepair: () =>
    runCacheAction(async () => {
      const report = await invoke("verify_and_repair_content");
      return t("settings.repairResult", { checked: report.checked, repaired: report.repaired });
    }),

  clearCache: () =>
    runCacheAction(async () => t("settings.cacheCleared", { size: formatBytes(await invoke("clear_content_cache")) })),
}));

// Runs verify or clear unless one runs already; shows its result or failure, then the new figures.
async function runCacheAction(action: () => Promise<string>): Promise<void> {
  const store = useSettingsScreenStore;
  if (store.getState().cacheActionRunning) return;
  store.setState({ cacheActionRunning: true });
  try {
    store.setState({ status: await action() });
    store.setState({ cacheActionRunning: false });
    await store.getState().loadStorage();
  } catch (error) {
    store.setState({ status: errorText(error), cacheActionRunning: false });
  }
}
