// Which settings follow the linked account, and how the account's copy is merged in.
// Settings that run commands or pick programs never travel either way: a remote party could
// otherwise choose what the next launch runs.
import type { LauncherState } from "../bridge/records";

type Key = keyof LauncherState;

export const THEME_SYNC_KEYS = [
  "theme",
  "visualEffects",
  "reduceMotion",
  "advancedRendering",
  "nativeDecorations",
] as const satisfies readonly Key[];

export const FEATURE_SYNC_KEYS = [
  "showWorldsTab",
  "showFilesTab",
  "showScreenshotsTab",
  "showAllScreenshotsSidebar",
  "showSkinSelectorSidebar",
  "quickInstances",
  "showPlaySection",
  "showRecentInstances",
  "releaseFilter",
  "moddedFilter",
  "snapshotFilter",
  "legacyFilter",
] as const satisfies readonly Key[];

export const BEHAVIOR_SYNC_KEYS = [
  "minimizeOnLaunch",
  "refocusOnGameClose",
  "closeAfterLaunch",
  "showSidebar",
  "compactMode",
  "showPlaytime",
  "hideNametag",
  "warnUnknownModpacks",
  "skipNonEssentialWarnings",
] as const satisfies readonly Key[];

export const SYNC_GROUPS = [
  { flag: "syncTheme", keys: THEME_SYNC_KEYS },
  { flag: "syncFeatures", keys: FEATURE_SYNC_KEYS },
  { flag: "syncBehavior", keys: BEHAVIOR_SYNC_KEYS },
] as const satisfies readonly { flag: Key; keys: readonly Key[] }[];

// Never uploaded, never taken from the account.
export const LOCAL_ONLY_KEYS = [
  "environmentVariables",
  "preLaunchCommand",
  "wrapperCommand",
  "postExitCommand",
  "javaPath",
  "jvmArguments",
  "selectedProfileId",
  "selectedVersionId",
] as const satisfies readonly Key[];

const THEMES = new Set(["DARK", "LIGHT", "OLED", "SYSTEM"]);

// A remote value is taken only when it has the local value's type (and, for the theme, is
// one of the themes).
function acceptable(key: Key, local: unknown, remote: unknown): boolean {
  if (key === "theme") return typeof remote === "string" && THEMES.has(remote);
  if (typeof local === "number") return typeof remote === "number" && Number.isFinite(remote);
  return typeof remote === typeof local && remote !== null;
}

export function mergeSyncedSettings(
  local: LauncherState,
  remote: Record<string, unknown> | null | undefined,
): LauncherState {
  if (!remote) return local;
  const merged: Record<string, unknown> = { ...local };
  for (const group of SYNC_GROUPS) {
    if (local[group.flag] !== true) continue;
    for (const key of group.keys) {
      const value = remote[key];
      if (value !== undefined && acceptable(key, local[key], value)) merged[key] = value;
    }
  }
  return merged as unknown as LauncherState;
}

// The copy that is pushed: every key but the local-only ones.
export function settingsForPush(state: LauncherState): Record<string, unknown> {
  const copy: Record<string, unknown> = { ...state };
  for (const key of LOCAL_ONLY_KEYS) delete copy[key];
  return copy;
}

// The key of a merge: the token and the three flags.
export function syncKey(token: string, state: LauncherState): string {
  const bit = (on: boolean) => (on ? "1" : "0");
  return `${token}:${bit(state.syncTheme)}:${bit(state.syncFeatures)}:${bit(state.syncBehavior)}`;
}

export function anySyncFlag(state: LauncherState): boolean {
  return state.syncTheme || state.syncFeatures || state.syncBehavior;
}
