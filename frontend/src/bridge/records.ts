// Records the back end sends, as the interface reads them.

export type Theme = "LIGHT" | "DARK" | "OLED" | "SYSTEM";
export type Language =
  "ENGLISH" | "FRENCH" | "GERMAN" | "TURKISH" | "RUSSIAN" | "CHINESE" | "JAPANESE" | "HINDI" | "SPANISH" | "PORTUGUESE";

export interface LauncherState {
  scale: number;
  language: Language;
  theme: Theme;
  memoryAmount: number;
  autoMemory: boolean;
  screenWidth: number;
  screenHeight: number;
  fullscreen: boolean;
  lockAspectRatio: boolean;
  jvmArguments: string;
  javaPath: string | null;
  closeAfterLaunch: boolean;
  minimizeOnLaunch: boolean;
  refocusOnGameClose: boolean;
  visualEffects: boolean;
  reduceMotion: boolean;
  syncTheme: boolean;
  advancedRendering: boolean;
  nativeDecorations: boolean;
  syncFeatures: boolean;
  showWorldsTab: boolean;
  showFilesTab: boolean;
  showScreenshotsTab: boolean;
  showAllScreenshotsSidebar: boolean;
  showSkinSelectorSidebar: boolean;
  quickInstances: number;
  showPlaySection: boolean;
  showRecentInstances: boolean;
  syncBehavior: boolean;
  showSidebar: boolean;
  compactMode: boolean;
  showPlaytime: boolean;
  hideNametag: boolean;
  warnUnknownModpacks: boolean;
  skipNonEssentialWarnings: boolean;
  environmentVariables: string;
  preLaunchCommand: string;
  wrapperCommand: string;
  postExitCommand: string;
  syncGameOptions: boolean;
  syncServers: boolean;
  syncResourcePacks: boolean;
  syncCommandHistory: boolean;
  syncHotbars: boolean;
  cacheLimitGb: number;
  maxConcurrentDownloads: number;
  maxConcurrentWrites: number;
  releaseFilter: boolean;
  moddedFilter: boolean;
  snapshotFilter: boolean;
  legacyFilter: boolean;
  selectedProfileId: string | null;
  selectedVersionId: string | null;
}

export interface MinecraftCape {
  id: string;
  state: string;
  url: string;
  alias: string | null;
  base64: string | null;
}

export interface Profile {
  id: string;
  username: string;
  microsoft: boolean;
  skinPng: string | null;
  capePng: string | null;
  slim: boolean;
  capes: MinecraftCape[];
  accessToken: string | null;
  refreshToken: string | null;
  sessionToken: string | null;
  sessionExpiresAt: number | null;
  tokenRefreshedAt: number | null;
}

export interface GameVersionEntry {
  id: string;
  type: string;
  isLocal: boolean;
  releaseTime: string | null;
  name: string | null;
}

export interface WardrobeSkin {
  id: string;
  name: string;
  base64Data: string;
  slim: boolean;
  profileId: string | null;
}

export interface KeloUser {
  id: string;
  username: string;
  avatar: string | null;
  provider: string;
}

export interface DeviceCodeResponse {
  flow_id: string;
  user_code: string;
  verification_uri: string;
  verification_uri_complete: string | null;
  expires_in: number;
  interval: number;
  message: string;
}

export interface JavaInstallation {
  path: string;
  version: string;
}

export interface PlaytimeSummary {
  totalSeconds: number;
  formattedTotal: string;
  versions: Record<string, number>;
  formattedVersions: Record<string, string>;
}

export type CrashActionKind = "set-ram" | "install-java" | "disable-mod" | "open-url" | "open-folder";

export interface CrashAction {
  kind: CrashActionKind;
  label: string;
  arg: string;
  hint: string;
}

export interface CrashDiagnostics {
  hasCrashed: boolean;
  exitCode: number | null;
  reason: string;
  tail: string;
  culprits: string[];
  actions: CrashAction[];
}

export type ContentKind = "mod" | "resourcepack" | "shader" | "datapack";

export interface ContentEntry {
  file_name: string;
  installed_at: number;
  kind: ContentKind;
  name: string;
  project_id: string;
  provider: string;
  sha1: string;
  size: number;
  version_id: string;
  version_number: string;
}

export interface InstallContentResult {
  entry: ContentEntry;
  file_name: string;
  ok: true;
  path: string;
}

export interface InstanceMetadata {
  game_version: string;
  id: string;
  loader: string;
  loader_version: string;
}

export interface ScreenshotInfo {
  id: string;
  instanceId: string;
  fileName: string;
  modified: number;
  dataUrl: string;
}

export interface RepairReport {
  checked: number;
  repaired: number;
}

export interface StorageUsage {
  appDirectory: string;
  totalBytes: number;
  instancesBytes: number;
  cacheBytes: number;
}

// The window's monitor: its size and place in physical pixels.
export interface Monitor {
  name: string | null;
  size: { width: number; height: number };
  position: { x: number; y: number };
  scaleFactor: number;
}

// The "launch-progress" event.
export interface LaunchProgress {
  status: string;
  progress: number;
  detail?: string | null;
}

// An answer of an outside service, passed on as it came.
export type ServiceJson = unknown;
