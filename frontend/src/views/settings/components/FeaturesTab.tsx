import { useLauncherStore } from "../../../stores/launcherStore";
import { SwitchCards, type SwitchCardRow } from "./switchTable";
import type { WriteSettings } from "./useSettingsWriter";

const CARDS: readonly (readonly SwitchCardRow[])[] = [
  [["syncFeatures", "settings.syncFeatures", "settings.syncFeaturesDesc"]],
  [
    ["showWorldsTab", "settings.showWorldsTab", "settings.showWorldsTabDesc"],
    ["showFilesTab", "settings.showFilesTab", "settings.showFilesTabDesc"],
    ["showScreenshotsTab", "settings.showScreenshotsTab", "settings.showScreenshotsTabDesc"],
  ],
  [
    ["showPlaySection", "settings.showPlaySection", "settings.showPlaySectionDesc"],
    ["showRecentInstances", "settings.showRecentInstances", "settings.showRecentInstancesDesc"],
  ],
  [
    ["releaseFilter", "settings.showReleases", "ui.showReleasesDesc"],
    ["snapshotFilter", "settings.showSnapshots", "ui.showSnapshotsDesc"],
    ["legacyFilter", "settings.showOld", "ui.showOldDesc"],
  ],
];

// The version list is read again only once the back end holds the new filter.
const filter = (key: "releaseFilter" | "snapshotFilter" | "legacyFilter") => (value: boolean, write: WriteSettings) => {
  void write({ [key]: value }).then(() => useLauncherStore.getState().fetchVersions());
};

export function FeaturesTab() {
  return (
    <SwitchCards
      cards={CARDS}
      custom={{
        releaseFilter: filter("releaseFilter"),
        snapshotFilter: filter("snapshotFilter"),
        legacyFilter: filter("legacyFilter"),
      }}
    />
  );
}
