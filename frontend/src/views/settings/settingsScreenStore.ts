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
  reset(): void;
  loadRuntimes(): Promise<void>;
  loadStorage(): Promise<void>;
  verifyAndRepair(): Promise<void>;
  clearCache(): Promise<void>;
}

export const useSettingsScreenStore = createStore<SettingsScreenState>((set, get) => ({
  runtimes: null,
  storage: null,
  storageLoading: false,
  status: "",

  reset: () => set({ runtimes: null, storage: null, storageLoading: false, status: "" }),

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

  async verifyAndRepair() {
    try {
      const report = await invoke("verify_and_repair_content");
      set({ status: t("settings.repairResult", { checked: report.checked, repaired: report.repaired }) });
      await get().loadStorage();
    } catch (error) {
      set({ status: errorText(error) });
    }
  },

  async clearCache() {
    try {
      const freed = await invoke("clear_content_cache");
      set({ status: t("settings.cacheCleared", { size: formatBytes(freed) }) });
      await get().loadStorage();
    } catch (error) {
      set({ status: errorText(error) });
    }
  },
}));
