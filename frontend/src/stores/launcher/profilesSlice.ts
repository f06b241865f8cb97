// The game profiles, the selected one, and the refresh of a profile's tokens and skin.
import { invokeOrDefault } from "../../bridge";
import type { Profile } from "../../bridge/records";
import { feedback, type Slice } from "./slice";

export interface ProfilesSlice {
  profiles: Profile[];
  fetchProfiles(): Promise<void>;
  addOfflineProfile(username: string): Promise<void>;
  selectProfile(id: string): Promise<void>;
  removeProfile(id: string): Promise<void>;
  refreshProfileSkin(profileId: string): Promise<void>;
  refreshProfileToken(profileId: string): Promise<void>;
}

export const profilesSlice: Slice<ProfilesSlice> = (set, get) => {
  const { fetchList, change, patchState } = feedback(set, get);
  return {
    profiles: [],

    fetchProfiles: () => fetchList("get_profiles", "profiles"),

    async addOfflineProfile(username) {
      const profiles = await invokeOrDefault("add_offline_profile", { username });
      if (!profiles) return;
      set({ profiles });
      // The offline profile just made: a Microsoft profile of the same name is not it.
      const added = profiles.find((p) => !p.microsoft && p.username === username);
      if (added) await get().selectProfile(added.id);
    },

    selectProfile: (id) => change("select_profile", { id }, (s) => ({ ...s, selectedProfileId: id })),

    async removeProfile(id) {
      const profiles = await invokeOrDefault("remove_profile", { id });
      if (!profiles) return;
      set({ profiles });
      if (get().state?.selectedProfileId === id) patchState({ selectedProfileId: null });
    },

    async refreshProfileSkin(profileId) {
      await invokeOrDefault("refresh_profile_skin", { profileId });
      await get().fetchProfiles();
    },

    async refreshProfileToken(profileId) {
      await invokeOrDefault("refresh_profile_token", { profileId });
      await get().fetchProfiles();
    },
  };
};
