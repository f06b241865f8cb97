// Every command of the back end and the shell, with its argument keys and its answer, and
// the events with their payloads. `invoke` and `listen` accept only these names.
import type {
  ContentEntry,
  CrashDiagnostics,
  DeviceCodeResponse,
  GameVersionEntry,
  InstallContentResult,
  InstanceMetadata,
  JavaInstallation,
  KeloUser,
  LauncherState,
  LaunchProgress,
  MinecraftCape,
  Monitor,
  PlaytimeSummary,
  Profile,
  RepairReport,
  ScreenshotInfo,
  ServiceJson,
  StorageUsage,
  WardrobeSkin,
} from "./records";

type None = Record<string, never>;
// File contents travel as arrays of byte values; a file the player chose may travel whole as
// the call's body instead (transport.ts).
type Bytes = number[];
type FileBytes = Bytes | Blob;
type Command<Args, Answer> = { args: Args; answer: Answer };

export interface Commands {
  // Settings and selection.
  get_launcher_state: Command<None, LauncherState>;
  update_launcher_state: Command<{ newState: LauncherState }, null>;
  select_profile: Command<{ id: string }, null>;
  select_version: Command<{ id: string }, null>;
  // Status of the program and its last game.
  is_game_running: Command<None, boolean>;
  get_startup_time: Command<None, number>;
  get_app_memory_usage: Command<None, number>;
  get_playtime_summary: Command<None, PlaytimeSummary>;
  get_last_crash_diagnostics: Command<None, CrashDiagnostics | null>;
  apply_crash_action: Command<{ kind: string; arg: string }, string>;
  // Profiles, wardrobe and the accounts behind them.
  get_profiles: Command<None, Profile[]>;
  add_offline_profile: Command<{ username: string }, Profile[]>;
  discard_unreadable_profiles: Command<None, Profile[]>;
  remove_profile: Command<{ id: string }, Profile[]>;
  get_wardrobe: Command<None, WardrobeSkin[]>;
  add_skin_to_wardrobe: Command<{ fileBytes: Bytes; name: string; slim: boolean; profileId: string }, WardrobeSkin>;
  remove_skin_from_wardrobe: Command<{ id: string }, null>;
  start_msa_auth: Command<None, DeviceCodeResponse>;
  poll_msa_auth: Command<{ flowId: string; interval: number }, Profile>;
  refresh_profile_token: Command<{ profileId: string }, null>;
  refresh_profile_skin: Command<{ profileId: string }, null>;
  apply_skin: Command<{ profileId: string; skinId: string }, null>;
  get_account_capes: Command<{ profileId: string }, MinecraftCape[]>;
  set_active_cape: Command<{ profileId: string; capeId: string | null }, null>;
  // The maker's account service, as the back end signs in to it.
  kelo_login: Command<{ provider: string }, string>;
  kelo_logout: Command<None, null>;
  kelo_get_user: Command<None, KeloUser | null>;
  kelo_is_authenticated: Command<None, boolean>;
  get_launcher_config: Command<None, ServiceJson>;
  // Versions, loaders, Java and the launch.
  get_versions: Command<None, GameVersionEntry[]>;
  get_loader_mc_versions: Command<{ loader: string }, string[]>;
  resolve_loader_version: Command<{ loader: string; mcVersion: string }, string>;
  list_java_installations: Command<None, JavaInstallation[]>;
  launch_game: Command<{ versionId: string; profileId: string }, null>;
  // Instances and their folders.
  open_version_folder: Command<{ versionId: string }, null>;
  delete_instance: Command<{ versionId: string }, null>;
  create_instance: Command<
    {
      id: string;
      baseVersion: string;
      loader?: string | null;
      loaderVersion?: string | null;
      files?: Array<[fileName: string, bytes: Bytes]> | null;
    },
    string
  >;
  get_instance_metadata: Command<{ instanceId: string }, InstanceMetadata>;
  delete_instance_file: Command<{ instanceId: string; subpath: string }, null>;
  extract_instance_zip_folder: Command<
    { instanceId: string; zipSubpath: string; folderPrefix: string; destSubpath: string },
    null
  >;
  read_instance_zip_entry: Command<{ instanceId: string; zipSubpath: string; entryPath: string }, string>;
  download_instance_file: Command<{ instanceId: string; url: string; subpath: string }, string>;
  // Content and modpacks.
  content_search: Command<
    {
      provider: string;
      kind: string;
      query: string;
      gameVersion: string;
      loader: string;
      offset?: number | null;
      limit?: number | null;
      sort?: string | null;
    },
    ServiceJson
  >;
  content_project: Command<{ provider: string; projectId: string }, ServiceJson>;
  content_versions: Command<{ provider: string; projectId: string; gameVersion: string; loader: string }, ServiceJson>;
  install_content: Command<
    { instanceId: string; provider: string; projectId: string; versionId?: string | null; kind: string },
    InstallContentResult
  >;
  remove_installed_content: Command<{ instanceId: string; kind: string; fileName: string }, null>;
  list_installed_content: Command<{ instanceId: string }, ContentEntry[]>;
  install_modpack: Command<{ provider: string; projectId: string; versionId?: string | null }, string>;
  import_modpack: Command<{ fileName: string; fileBytes: FileBytes }, string>;
  // A modpack file sent in slices: the upload id, then each slice at its offset (the answer is
  // the count of bytes received), then the import (the new id), or a cancel.
  start_modpack_upload: Command<{ fileName: string; fileSize: number }, string>;
  append_modpack_upload: Command<{ uploadId: string; offset: number; chunk: FileBytes }, number>;
  import_modpack_upload: Command<{ uploadId: string }, string>;
  cancel_modpack_upload: Command<{ uploadId: string }, null>;
  // Storage, cache and screenshots.
  list_screenshots: Command<None, ScreenshotInfo[]>;
  verify_and_repair_content: Command<None, RepairReport>;
  clear_content_cache: Command<None, number>;
  get_storage_usage: Command<None, StorageUsage>;
  // The shell's window and web view.
  "plugin:window|minimize": Command<None, null>;
  "plugin:window|toggle_maximize": Command<None, null>;
  "plugin:window|close": Command<None, null>;
  "plugin:window|start_dragging": Command<None, null>;
  "plugin:window|internal_toggle_maximize": Command<None, null>;
  "plugin:window|set_decorations": Command<{ value: boolean }, null>;
  "plugin:window|current_monitor": Command<None, Monitor | null>;
  "plugin:webview|set_webview_zoom": Command<{ value: number }, null>;
  "plugin:opener|open_url": Command<{ url: string }, null>;
  // The updater and the restart.
  "plugin:updater|check": Command<None, UpdateHandle | null>;
  "plugin:updater|download_and_install": Command<{ rid: number; onEvent: number }, null>;
  "plugin:process|restart": Command<None, null>;
  // The account link's token in the credential store.
  "plugin:account-link|get_token": Command<None, string | null>;
  "plugin:account-link|set_token": Command<{ token: string }, null>;
  "plugin:account-link|delete_token": Command<None, null>;
}

// An update that the updater's check offers.
export interface UpdateHandle {
  rid: number;
  version: string;
  currentVersion: string;
}

// The messages of a download's channel.
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

// Commands that take a channel as `onEvent`, with the messages it carries.
interface ChannelMessages {
  "plugin:updater|download_and_install": DownloadEvent;
}
export type ChannelCommandName = keyof ChannelMessages & CommandName;
export type ChannelMessage<C extends ChannelCommandName> = ChannelMessages[C];

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]["args"];
export type CommandAnswer<C extends CommandName> = Commands[C]["answer"];
// A command without arguments may be invoked without them.
export type ArgsParam<C extends CommandName> =
  None extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

export interface Events {
  "launch-progress": LaunchProgress;
  "kelo-auth-changed": KeloUser | null;
  "kelo-auth-error": string;
  "profiles-unreadable": string;
  "profiles-unopenable": string;
}

export type EventName = keyof Events;
