// The game profiles, the selected one, and the refresh of a profile's tokens and skin.
import { errorText, invoke, invokeOrDefault, listen, logCommandError, type Unsubscribe } from "../../bridge";
import type { Profile } from "../../bridge/records";
import { feedback, type Slice } from "./slice";

export interface ProfilesSlice {
  profiles: Profile[];
  // Whether the notice of profiles that cannot be read now is listened to.
  watchingUnreadableProfiles: boolean;
  // The back end's notice of profiles that cannot be read now (sent once per start), until
  // the player dismisses it or discards them.
  unreadableProfiles: string | null;
  // The back end's notice, sent instead of the one above, of a profile store that cannot be
  // opened at all: its reason, until the player dismisses it.
  unopenableProfiles: string | null;
  fetchProfiles(): Promise<void>;
  // Dismisses either notice.
  dismissUnreadableProfiles(): void;
  // Discards the profiles that cannot be read now: they are lost.
  discardUnreadableProfiles(): Promise<void>;
  // The back end's text when it refused the add; null once added.
  addOfflineProfile(username: string): Promise<string | null>;
  selectProfile(id: string): Promise<void>;
  removeProfile(id: string): Promise<void>;
  refreshProfileSkin(profileId: string): Promise<void>;
  refreshProfileToken(profileId: string): Promise<void>;
}

export const profilesSlice: Slice<ProfilesSlice> = (set, get) => {
  const { fail, fetchList, change, patchState } = feedback(set, get);

  // The profile commands tell of profiles they cannot read now, or of a store they cannot
  // open, by an event. A listen that failed is tried again by the next list read.
  async function watchUnreadableProfiles() {
    if (get().watchingUnreadableProfiles) return;
    set({ watchingUnreadableProfiles: true });
    let stopUnreadable: Unsubscribe | undefined;
    try {
      stopUnreadable = await listen("profiles-unreadable", (text) => set({ unreadableProfiles: errorText(text) }));
      await listen("profiles-unopenable", (text) => set({ unopenableProfiles: errorText(text) }));
    } catch (error) {
      // Both are listened to again, never one twice.
      await stopUnreadable?.().catch(() => undefined);
      set({ watchingUnreadableProfiles: false });
      logCommandError("plugin:event|listen profiles-unreadable", error);
    }
  }

  return {
    profiles: [],
    watchingUnreadableProfiles: false,
    unreadableProfiles: null,
    unopenableProfiles: null,

    async fetchProfiles() {
      await watchUnreadableProfiles();
      await fetchList("get_profiles", "profiles");
    },

    dismissUnreadableProfiles: () => set({ unreadableProfiles: null, unopenableProfiles: null }),

    async discardUnreadableProfiles() {
      try {
        const profiles = await invoke("discard_unreadable_profiles");
        set({ profiles, unreadableProfiles: null });
      } catch (error) {
        fail("discard_unreadable_profiles", error);
      }
    },

    async addOfflineProfile(username) {
      let profiles: Profile[];
      try {
        profiles = await invoke("add_offline_profile", { username });
      } catch (error) {
        logCommandError("add_offline_profile", error);
        return errorText(error);
      }
      set({ profiles });
      // The offline profile just made: a Microsoft profile of the same name is not it.
      const added = profiles.find((p) => !p.microsoft && p.username === username);
      if (added) await get().selectProfile(added.id);
      return null;
    },

    selectProfile: (id) => change("select_profile", { id }, (s) => ({ ...s, selectedProfileId: id })),

    // A refused removal (another launcher on the same data folder holding the list, say)
    // leaves the list as it is and shows why.
    async removeProfile(id) {
      let profiles: Profile[];
      try {
        profiles = await invoke("remove_profile", { id });
      } catch (error) {
        fail("remove_profile", error);
        return;
      }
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
