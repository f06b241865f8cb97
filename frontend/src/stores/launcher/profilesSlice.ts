// The game profiles, the selected one, and the refresh of a profile's tokens and skin.
import { errorText, invoke, invokeOrDefault, listen, logCommandError } from "../../bridge";
import type { Profile } from "../../bridge/records";
import { feedback, type Slice } from "./slice";

export interface ProfilesSlice {
  profiles: Profile[];
  // Whether the notice of profiles that cannot be read now is listened to.
  watchingUnreadableProfiles: boolean;
  // The back end's notice of profiles that cannot be read now (sent once per start), until
  // the player dismisses it or discards them.
  unreadableProfiles: string | null;
  fetchProfiles(): Promise<void>;
  dismissUnreadableProfiles(): void;
  // Discards the profiles that cannot be read now: they are lost.
  discardUnreadableProfiles(): Promise<void>;
  addOfflineProfile(username: string): Promise<void>;
  selectProfile(id: string): Promise<void>;
  removeProfile(id: string): Promise<void>;
  refreshProfileSkin(profileId: string): Promise<void>;
  refreshProfileToken(profileId: string): Promise<void>;
}

export const profilesSlice: Slice<ProfilesSlice> = (set, get) => {
  const { fail, fetchList, change, patchState } = feedback(set, get);

  // The profile commands tell of profiles they cannot read now by an event. A listen that
  // failed is tried again by the next list read.
  async function watchUnreadableProfiles() {
    if (get().watchingUnreadableProfiles) return;
    set({ watchingUnreadableProfiles: true });
    try {
      await listen("profiles-unreadable", (text) => set({ unreadableProfiles: errorText(text) }));
    } catch (error) {
      set({ watchingUnreadableProfiles: false });
      logCommandError("plugin:event|listen profiles-unreadable", error);
    }
  }

  return {
    profiles: [],
    watchingUnreadableProfiles: false,
    unreadableProfiles: null,

    async fetchProfiles() {
      await watchUnreadableProfiles();
      await fetchList("get_profiles", "profiles");
    },

    dismissUnreadableProfiles: () => set({ unreadableProfiles: null }),

    async discardUnreadableProfiles() {
      try {
        const profiles = await invoke("discard_unreadable_profiles");
        set({ profiles, unreadableProfiles: null });
      } catch (error) {
        fail("discard_unreadable_profiles", error);
      }
    },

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
