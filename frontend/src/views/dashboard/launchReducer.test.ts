import { describe, expect, it } from "vitest";
import { en } from "../../i18n/locales/en";
import {
  initialLaunchState,
  LAUNCH_STAGES,
  type LaunchAction,
  type LaunchState,
  launchFace,
  launchingText,
  launchReducer,
} from "./launchReducer";

const idle = initialLaunchState;
const launching: LaunchState = {
  isLaunching: true,
  isRunning: false,
  launchStatus: "downloading_assets",
  launchProgress: 30,
  launchDetail: "12.0/40.5 MB",
};
const running: LaunchState = { ...idle, isRunning: true };
const runningAndLaunching: LaunchState = { ...launching, isRunning: true };

describe("launchReducer", () => {
  const cases: [string, LaunchState, LaunchAction, LaunchState][] = [
    ["SET_RUNNING sets only the flag", launching, { type: "SET_RUNNING", isRunning: true }, runningAndLaunching],
    ["SET_RUNNING false", running, { type: "SET_RUNNING", isRunning: false }, idle],
    [
      "START_LAUNCH starts at the starting stage",
      { ...idle, launchDetail: "old", launchProgress: 50 },
      { type: "START_LAUNCH" },
      { ...idle, isLaunching: true, launchStatus: "starting" },
    ],
    [
      "PROGRESS takes the fraction as percent",
      idle,
      { type: "PROGRESS", status: "downloading_assets", progress: 0.3, detail: "12.0/40.5 MB" },
      launching,
    ],
    [
      "PROGRESS with a null fraction and no detail",
      launching,
      { type: "PROGRESS", status: "checking_natives", progress: null, detail: null },
      { ...idle, isLaunching: true, launchStatus: "checking_natives" },
    ],
    [
      "PROGRESS keeps the running flag",
      running,
      { type: "PROGRESS", status: "launching", progress: 1 },
      { ...running, isLaunching: true, launchStatus: "launching", launchProgress: 100 },
    ],
    ["SUCCESS: running, stage reset", launching, { type: "SUCCESS" }, running],
    ["FINISHED from running", running, { type: "FINISHED" }, idle],
    ["FINISHED from launching", launching, { type: "FINISHED" }, idle],
    ["FINISHED from running and launching", runningAndLaunching, { type: "FINISHED" }, idle],
    ["ERROR back to idle", launching, { type: "ERROR" }, idle],
  ];
  it.each(cases)("%s", (_, state, action, expected) => {
    expect(launchReducer(state, action)).toEqual(expected);
  });

  it.each([
    [idle, "idle"],
    [launching, "launching"],
    [running, "running"],
    [runningAndLaunching, "running"],
  ] as const)("face of %o is %s", (state, face) => {
    expect(launchFace(state)).toBe(face);
  });
});

describe("launch stage texts", () => {
  const t = (key: string) => {
    const [section = "", name = ""] = key.split(".");
    return (en as unknown as Record<string, Record<string, string>>)[section]?.[name] ?? key;
  };
  const stages: [string, string][] = [
    ["starting", "Preparing..."],
    ["downloading_java", "Downloading Java..."],
    ["extracting_java", "Extracting Java..."],
    ["downloading_libraries", "Downloading libraries..."],
    ["downloading_assets", "Downloading assets..."],
    ["checking_assets", "Checking assets..."],
    ["checking_natives", "Checking natives..."],
    ["checking_libraries", "Checking libraries..."],
    ["extracting_natives", "Extracting natives..."],
    ["installing_version", "Installing version..."],
    ["installing_assets", "Installing assets..."],
    ["installing_libraries", "Installing libraries..."],
    ["post_processing", "Post-processing..."],
    ["launching", "Starting Minecraft..."],
    ["success", "Success!"],
  ];
  it("covers every stage a launch reports", () => {
    expect(stages.map(([stage]) => stage)).toEqual([...LAUNCH_STAGES]);
  });

  it.each(stages)("%s reads %s", (stage, text) => {
    expect(launchingText({ ...idle, isLaunching: true, launchStatus: stage }, t)).toBe(`${text} 0%`);
  });

  it.each([
    [{ ...launching }, "Downloading assets... 30% (12.0/40.5 MB)"],
    [{ ...launching, launchProgress: 33.5, launchDetail: "" }, "Downloading assets... 34%"],
    [{ ...launching, launchStatus: "unheard_of", launchDetail: "" }, "launch.unheard_of 30%"],
  ])("%o reads %s", (state, text) => {
    expect(launchingText(state, t)).toBe(text);
  });
});
