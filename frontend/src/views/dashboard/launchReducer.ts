// The launch button's state: what the last "launch-progress" message and the game process say.

export interface LaunchState {
  isLaunching: boolean;
  isRunning: boolean;
  // The stage id of the last progress message; `starting` before the first.
  launchStatus: string;
  // Percent, 0..100.
  launchProgress: number;
  launchDetail: string;
}

// The stages a launch reports in "launch-progress" (`starting` is the button's own, before the
// first message); each has its text under the key `launch.` + stage id in every table.
export const LAUNCH_STAGES = [
  "starting",
  "downloading_java",
  "extracting_java",
  "downloading_libraries",
  "downloading_assets",
  "checking_assets",
  "checking_natives",
  "checking_libraries",
  "extracting_natives",
  "installing_version",
  "installing_assets",
  "installing_libraries",
  "post_processing",
  "launching",
  "success",
] as const;

export type LaunchAction =
  | { type: "SET_RUNNING"; isRunning: boolean }
  | { type: "START_LAUNCH" }
  | { type: "PROGRESS"; status: string; progress: number | null; detail?: string | null }
  | { type: "SUCCESS" }
  | { type: "FINISHED" }
  | { type: "ERROR" };

export const initialLaunchState: LaunchState = {
  isLaunching: false,
  isRunning: false,
  launchStatus: "",
  launchProgress: 0,
  launchDetail: "",
};

const reset = { launchStatus: "", launchProgress: 0, launchDetail: "" };

export function launchReducer(state: LaunchState, action: LaunchAction): LaunchState {
  switch (action.type) {
    case "SET_RUNNING":
      return { ...state, isRunning: action.isRunning };
    case "START_LAUNCH":
      return { ...state, isLaunching: true, launchStatus: "starting", launchProgress: 0, launchDetail: "" };
    case "PROGRESS":
      return {
        ...state,
        isLaunching: true,
        launchStatus: action.status,
        launchProgress: (action.progress ?? 0) * 100,
        launchDetail: action.detail ?? "",
      };
    case "SUCCESS":
      return { ...state, ...reset, isLaunching: false, isRunning: true };
    case "FINISHED":
    case "ERROR":
      return { ...state, ...reset, isLaunching: false, isRunning: false };
  }
}

export type LaunchFace = "running" | "launching" | "idle";

// Running wins over launching, launching over idle.
export function launchFace(state: LaunchState): LaunchFace {
  if (state.isRunning) return "running";
  if (state.isLaunching) return "launching";
  return "idle";
}

// "Downloading assets... 30% (12.0/40.5 MB)": the stage text, the rounded percent, the detail.
export function launchingText(state: LaunchState, t: (key: string) => string): string {
  const text = `${t(`launch.${state.launchStatus}`)} ${Math.round(state.launchProgress)}%`;
  return state.launchDetail ? `${text} (${state.launchDetail})` : text;
}
