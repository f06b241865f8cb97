// The settings record, the profiles, the versions and the wardrobe, with the actions that
// read and change them through the back end.
import { errorText, invoke, invokeOrDefault, logCommandError } from "../bridge";
import { createStore } from "./createStore";
import type { GameVersionEntry, LauncherState, MinecraftCape, Profile, WardrobeSkin } from "./types";

export interface LauncherStore {
  state: LauncherState | null;
  profiles: Profile[];
  versions: GameVersionEntry[];
  wardrobe: WardrobeSkin[];
  // The text of the last failure that changed what the screen would show; empty when none.
  lastError: string;
  clearError(): void;

  fetchState(): Promise<void>;
  updateState(newState: LauncherState): Promise<void>;
  fetchProfiles(): Promise<void>;
  addOfflineProfile(username: string): Promise<void>;
  selectProfile(id: string): Promise<void>;
  removeProfile(id: string): Promise<void>;
  fetchVersions(): Promise<void>;
  selectVersion(id: string): Promise<void>;
  openVersionFolder(versionId: string): Promise<void>;
  deleteInstance(versionId: string): Promise<void>;
  fetchWardrobe(): Promise<void>;
  refreshProfileSkin(profileId: string): Promise<void>;
  refreshProfileToken(profileId: string): Promise<void>;
  applySkin(profileId: string, skinId: string): Promise<void>;
  getAccountCapes(profileId: string): Promise<MinecraftCape[]>;
  setActiveCape(profileId: string, capeId: string | null): Promise<void>;
}

type ListKey = "profiles" | "versions" | "wardrobe";

export const useLauncherStore = createStore<LauncherStore>((set, get) => {
  const fail = (command: string, error: unknown) => {
    logCommandError(command, error);
    set({ lastError: errorText(error) });
  };

  // A failed list read keeps the list on screen and shows why.
  const fetchList = async (command: string, key: ListKey) => {
    try {
      const list = await invoke<unknown>(command);
      set({ [key]: Array.isArray(list) ? list : [] } as Partial<LauncherStore>);
    } catch (error) {
      fail(command, error);
    }
  };

  // A failed change is undone on screen by reading back what the back end holds.
  const change = async (command: string, args: Record<string, unknown>, apply: (s: LauncherState) => LauncherState) => {
    try {
      await invoke(command, args);
    } catch (error) {
      fail(command, error);
      await get().fetchState();
      return;
    }
    const state = get().state;
    if (state) set({ state: apply(state) });
  };

  const patchState = (patch: Partial<LauncherState>) => {
    const state = get().state;
    if (state) set({ state: { ...state, ...patch } });
  };

  return {
    state: null,
    profiles: [],
    versions: [],
    wardrobe: [],
    lastError: "",
    clearError: () => set({ lastError: "" }),

    async fetchState() {
      const state = await invokeOrDefault<LauncherState>("get_launcher_state");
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

    fetchProfiles: () => fetchList("get_profiles", "profiles"),

    async addOfflineProfile(username) {
      const profiles = await invokeOrDefault<Profile[]>("add_offline_profile", { username });
      if (!profiles) return;
      set({ profiles });
      const added = profiles.find((p) => p.username === username);
      if (added) await get().selectProfile(added.id);
    },

    selectProfile: (id) => change("select_profile", { id }, (s) => ({ ...s, selectedProfileId: id })),

    async removeProfile(id) {
      const profiles = await invokeOrDefault<Profile[]>("remove_profile", { id });
      if (!profiles) return;
      set({ profiles });
      if (get().state?.selectedProfileId === id) patchState({ selectedProfileId: null });
    },

    fetchVersions: () => fetchList("get_versions", "versions"),

    selectVersion: (id) => change("select_version", { id }, (s) => ({ ...s, selectedVersionId: id })),

    async openVersionFolder(versionId) {
      await invokeOrDefault("open_version_folder", { versionId });
    },

    async deleteInstance(versionId) {
      await invokeOrDefault("delete_instance", { versionId });
      await get().fetchVersions();
      if (get().state?.selectedVersionId === versionId) patchState({ selectedVersionId: null });
    },

    fetchWardrobe: () => fetchList("get_wardrobe", "wardrobe"),

    async refreshProfileSkin(profileId) {
      await invokeOrDefault("refresh_profile_skin", { profileId });
      await get().fetchProfiles();
    },

    async refreshProfileToken(profileId) {
      await invokeOrDefault("refresh_profile_token", { profileId });
      await get().fetchProfiles();
    },

    async applySkin(profileId, skinId) {
      try {
        await invoke("apply_skin", { profileId, skinId });
      } catch (error) {
        console.error("[Kelo State] Failed to apply skin:", error);
        throw error;
      }
      await get().fetchProfiles();
    },

    getAccountCapes: (profileId) => invokeOrDefault<MinecraftCape[]>("get_account_capes", { profileId }, []),

    async setActiveCape(profileId, capeId) {
      try {
        await invoke("set_active_cape", { profileId, capeId: capeId ?? null });
      } catch (error) {
        console.error("[Kelo State] Failed to set active cape:", error);
        throw error;
      }
    },
  };
});
