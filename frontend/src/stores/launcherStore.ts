// The back end's launcher records: the settings, the profiles, the versions and the wardrobe,
// one slice each, with the actions that read and change them.
import { wardrobeSlice, type WardrobeSlice } from "../views/skins/wardrobeSlice";
import { createStore } from "./createStore";
import { profilesSlice, type ProfilesSlice } from "./launcher/profilesSlice";
import { settingsSlice, type SettingsSlice } from "./launcher/settingsSlice";
import { versionsSlice, type VersionsSlice } from "./launcher/versionsSlice";

export type LauncherStore = SettingsSlice & ProfilesSlice & VersionsSlice & WardrobeSlice;

export const useLauncherStore = createStore<LauncherStore>((set, get) => ({
  ...settingsSlice(set, get),
  ...profilesSlice(set, get),
  ...versionsSlice(set, get),
  ...wardrobeSlice(set, get),
}));
