// The play area's own store: the launch, the Microsoft sign-in, and the instance creation and
// import. Each passes its failure on to the component that shows it.
import { invoke, listen, type Unsubscribe } from "../../bridge";
import type { DeviceCodeResponse, LaunchProgress, Profile } from "../../bridge/records";
import { createStore } from "../../stores/createStore";

export interface NewInstance {
  id: string;
  baseVersion: string;
  loader: string;
}

export interface PlayStore {
  isGameRunning(): Promise<boolean>;
  onLaunchProgress(handler: (progress: LaunchProgress) => void): Promise<Unsubscribe>;
  // Resolves once the game has started.
  launchGame(profileId: string, versionId: string): Promise<void>;
  startMsaAuth(): Promise<DeviceCodeResponse>;
  // Waits until the player has signed in; the new profile.
  pollMsaAuth(flowId: string, interval: number): Promise<Profile>;
  getLoaderMcVersions(loader: string): Promise<string[]>;
  // Each resolves with the new instance's id.
  createInstance(instance: NewInstance): Promise<string>;
  // The file goes whole as the call's body, not as an array of numbers.
  importModpack(fileName: string, file: Blob): Promise<string>;
}

export const usePlayStore = createStore<PlayStore>(() => ({
  isGameRunning: () => invoke("is_game_running"),
  onLaunchProgress: (handler) => listen("launch-progress", handler),
  async launchGame(profileId, versionId) {
    await invoke("launch_game", { profileId, versionId });
  },
  startMsaAuth: () => invoke("start_msa_auth"),
  // The interval goes as a JSON integer: the back end reads a whole number of seconds.
  pollMsaAuth: (flowId, interval) => invoke("poll_msa_auth", { flowId, interval: Math.round(interval) }),
  getLoaderMcVersions: (loader) => invoke("get_loader_mc_versions", { loader }),
  createInstance: ({ id, baseVersion, loader }) =>
    invoke("create_instance", { id, baseVersion, loader, loaderVersion: null, files: null }),
  importModpack: (fileName, file) => invoke("import_modpack", { fileName, fileBytes: file }),
}));
