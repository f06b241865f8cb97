// The play area's own store: the launch, the Microsoft sign-in, and the instance creation and
// import. Each passes its failure on to the component that shows it.
import { invoke, listen, type Unsubscribe } from "../../bridge";
import type { DeviceCodeResponse, LaunchProgress, Profile } from "../../bridge/records";
import { createStore } from "../../stores/createStore";
import { initialLaunchState, type LaunchAction, type LaunchState, launchReducer } from "./launchReducer";
import { type UploadOptions, uploadModpack } from "./modpackUpload";

export interface NewInstance {
  id: string;
  baseVersion: string;
  loader: string;
}

export interface PlayStore {
  // One launch state for every launch button, so that a button drawn again during a launch
  // still hears how it ends.
  launch: LaunchState;
  // Follows "launch-progress" while at least one holder keeps it; the answer lets go.
  watchLaunch(): () => void;
  // Takes the back end's word on whether the game runs (messages missed while no button was
  // drawn), unless a launch is under way or a launch message came while the question was out.
  checkRunning(): Promise<void>;
  // Resolves once the game has started; on rejection the launch state is back to idle. The
  // state follows the answer too, for a "success" that came while nobody listened.
  launchGame(profileId: string, versionId: string): Promise<void>;
  startMsaAuth(): Promise<DeviceCodeResponse>;
  // Waits until the player has signed in; the new profile.
  pollMsaAuth(flowId: string, interval: number): Promise<Profile>;
  getLoaderMcVersions(loader: string): Promise<string[]>;
  // Each resolves with the new instance's id.
  createInstance(instance: NewInstance): Promise<string>;
  // The file goes in slices, each as a call's body (modpackUpload.ts).
  importModpack(fileName: string, file: Blob, options?: UploadOptions): Promise<string>;
}

function progressAction({ status, progress, detail }: LaunchProgress): LaunchAction {
  if (status === "success") return { type: "SUCCESS" };
  if (status === "finished") return { type: "FINISHED" };
  return { type: "PROGRESS", status, progress, detail };
}

export const usePlayStore = createStore<PlayStore>((set, get) => {
  let watchers = 0;
  let listening: Promise<Unsubscribe> | null = null;
  // Counts launch state changes, to tell an answer that a newer change overtook.
  let changes = 0;
  const dispatch = (action: LaunchAction) => {
    changes++;
    set((s) => ({ launch: launchReducer(s.launch, action) }));
  };
  const stopListening = () => {
    const stopping = listening;
    listening = null;
    void stopping?.then((unsubscribe) => unsubscribe()).catch(() => {});
  };

  return {
    launch: initialLaunchState,
    watchLaunch() {
      if (watchers++ === 0) listening = listen("launch-progress", (progress) => dispatch(progressAction(progress)));
      let held = true;
      return () => {
        if (!held) return;
        held = false;
        if (--watchers === 0) stopListening();
      };
    },
    async checkRunning() {
      const asked = changes;
      let running: boolean;
      try {
        running = await invoke("is_game_running");
      } catch {
        return;
      }
      const { isLaunching, isRunning } = get().launch;
      if (asked === changes && !isLaunching && running !== isRunning)
        dispatch({ type: "SET_RUNNING", isRunning: running });
    },
    async launchGame(profileId, versionId) {
      dispatch({ type: "START_LAUNCH" });
      try {
        await invoke("launch_game", { profileId, versionId });
      } catch (error) {
        dispatch({ type: "ERROR" });
        throw error;
      }
      if (get().launch.isLaunching) dispatch({ type: "SUCCESS" });
    },
    startMsaAuth: () => invoke("start_msa_auth"),
    // The interval goes as a JSON integer: the back end reads a whole number of seconds.
    pollMsaAuth: (flowId, interval) => invoke("poll_msa_auth", { flowId, interval: Math.round(interval) }),
    getLoaderMcVersions: (loader) => invoke("get_loader_mc_versions", { loader }),
    createInstance: ({ id, baseVersion, loader }) =>
      invoke("create_instance", { id, baseVersion, loader, loaderVersion: null, files: null }),
    importModpack: (fileName, file, options) => uploadModpack(fileName, file, options),
  };
});
