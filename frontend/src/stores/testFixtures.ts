// Records for store and screen tests.
import type { LauncherState, Profile, GameVersionEntry, WardrobeSkin } from "../bridge/records";

export function launcherState(patch: Partial<LauncherState> = {}): LauncherState {
  return {
    scale: 1,
    language: "ENGLISH",
    theme: "DARK",
    memoryAmount: 4096,
    autoMemory: true,
    screenWidth: 854,
    screenHeight: 480,
    fullscreen: false,
    lockAspectRatio: false,
    jvmArguments: "",
    javaPath: null,
    closeAfterLaunch: false,
    minimizeOnLaunch: false,
    refocusOnGameClose: true,
    visualEffects: true,
    reduceMotion: false,
    syncTheme: false,
    advancedRendering: true,
    nativeDecorations: false,
    syncFeatures: false,
    showWorldsTab: true,
    showFilesTab: true,
    showScreenshotsTab: true,
    showAllScreenshotsSidebar: true,
    showSkinSelectorSidebar: true,
    quickInstances: 20,
    showPlaySection: true,
    showRecentInstances: true,
    syncBehavior: false,
    showSidebar: true,
    compactMode: false,
    showPlaytime: true,
    hideNametag: false,
    warnUnknownModpacks: true,
    skipNonEssentialWarnings: false,
    environmentVariables: "",
    preLaunchCommand: "",
    wrapperCommand: "",
    postExitCommand: "",
    syncGameOptions: false,
    syncServers: false,
    syncResourcePacks: false,
    syncCommandHistory: false,
    syncHotbars: false,
    cacheLimitGb: 5,
    maxConcurrentDownloads: 10,
    maxConcurrentWrites: 10,
    releaseFilter: true,
    moddedFilter: true,
    snapshotFilter: false,
    legacyFilter: false,
    selectedProfileId: null,
    selectedVersionId: null,
    ...patch,
  };
}

export function profile(id: string, username: string, microsoft = false): Profile {
  return {
    id,
    username,
    microsoft,
    skinPng: null,
    capePng: null,
    slim: false,
    capes: [],
    accessToken: null,
    refreshToken: null,
    sessionToken: null,
    sessionExpiresAt: null,
    tokenRefreshedAt: null,
  };
}

export function version(id: string, isLocal = false): GameVersionEntry {
  return {
    id,
    type: isLocal ? "local" : "release",
    isLocal,
    releaseTime: isLocal ? null : "2024-06-13T08:24:03+00:00",
    name: null,
  };
}

export function skin(id: string, name: string): WardrobeSkin {
  return { id, name, base64Data: "data:image/png;base64,iVBORw0KGgo=", slim: false, profileId: null };
}
