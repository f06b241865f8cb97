import { SwitchCards, type SwitchCardRow } from "./switchTable";

const CARDS: readonly (readonly SwitchCardRow[])[] = [
  [["syncBehavior", "settings.syncBehavior", "settings.syncBehaviorDesc"]],
  [
    ["minimizeOnLaunch", "settings.minimizeOnLaunch", "settings.minimizeOnLaunchDesc"],
    ["refocusOnGameClose", "settings.refocusOnClose", "settings.refocusOnCloseDesc"],
    ["closeAfterLaunch", "settings.closeAfterLaunch", "ui.closeAfterLaunchDesc"],
  ],
  [
    ["compactMode", "settings.compactMode", "settings.compactModeDesc"],
    ["showPlaytime", "settings.showPlaytime", "settings.showPlaytimeDesc"],
    ["hideNametag", "settings.hideNametag", "settings.hideNametagDesc"],
  ],
  [
    ["warnUnknownModpacks", "settings.warnUnknownModpacks", "settings.warnUnknownModpacksDesc"],
    ["skipNonEssentialWarnings", "settings.skipNonEssentialWarnings", "settings.skipNonEssentialWarningsDesc"],
  ],
];

export function BehaviorTab() {
  return <SwitchCards cards={CARDS} />;
}
