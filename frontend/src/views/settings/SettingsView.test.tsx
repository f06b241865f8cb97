import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeTransport } from "../../bridge/fakeTransport";
import type { LauncherState } from "../../bridge/records";
import { useLauncherStore } from "../../stores/launcherStore";
import { launcherState } from "../../stores/testFixtures";
import { act } from "preact/test-utils";
import { type Mounted, mountView, settle } from "../testing/renderView";
import { AIKAR_FLAGS } from "./settingsRules";
import { SettingsView } from "./SettingsView";

const initial = useLauncherStore.getState();
let view: Mounted;

function backEnd(state: LauncherState) {
  useLauncherStore.setState({ ...initial, state });
  return new FakeTransport()
    .answer("update_launcher_state", null)
    .answer("get_launcher_state", state)
    .answer("get_versions", [])
    .answer("plugin:window|set_decorations", null)
    .answer("plugin:window|current_monitor", {
      name: "X",
      size: { width: 2560, height: 1440 },
      position: { x: 0, y: 0 },
      scaleFactor: 1,
    })
    .answer("list_java_installations", [
      { path: "/jvm/17a/bin/java", version: "17.0.8" },
      { path: "/jvm/17b/bin/java", version: "17.0.9" },
      { path: "/jvm/8/bin/java", version: "1.8.0_392" },
    ])
    .answer("get_storage_usage", { appDirectory: "/data", totalBytes: 3072, instancesBytes: 1024, cacheBytes: 1024 })
    .answer("verify_and_repair_content", { checked: 12, repaired: 2 })
    .answer("clear_content_cache", 1536);
}

const writes = (fake: FakeTransport) =>
  fake.calls.filter((c) => c.command === "update_launcher_state").map((c) => c.args.newState as LauncherState);

// Types each text in turn into a number field, then leaves it (or presses the key).
async function typeAndLeave(v: Mounted, setting: string, texts: string[], key?: string) {
  for (const text of texts) await v.input(`[data-setting="${setting}"] input`, text);
  const field = v.find<HTMLInputElement>(`[data-setting="${setting}"] input`);
  await act(() => {
    if (key) field.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    else field.dispatchEvent(new FocusEvent("blur"));
  });
  await settle();
}

async function open(state: LauncherState, tab: string) {
  const fake = backEnd(state);
  view = await mountView(<SettingsView onBack={() => {}} />, fake);
  await view.click(`[data-tab="${tab}"]`);
  return fake;
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  await view?.unmount();
  vi.restoreAllMocks();
});

describe("settings controls write their keys once per change", () => {
  const sw = (key: string) => `[data-setting="${key}"] [role="switch"]`;
  type Step = [
    tab: string,
    act: (v: Mounted) => Promise<void>,
    expected: Partial<LauncherState>,
    start?: Partial<LauncherState>,
  ];
  const cases: Record<string, Step> = {
    "theme tile": ["appearance", (v) => v.click('[data-theme-option="OLED"]'), { theme: "OLED" }],
    "visual effects": ["appearance", (v) => v.click(sw("visualEffects")), { visualEffects: false }],
    "reduce motion": ["appearance", (v) => v.click(sw("reduceMotion")), { reduceMotion: true }],
    "worlds tab": ["features", (v) => v.click(sw("showWorldsTab")), { showWorldsTab: false }],
    "play section": ["features", (v) => v.click(sw("showPlaySection")), { showPlaySection: false }],
    "refocus on close": ["behavior", (v) => v.click(sw("refocusOnGameClose")), { refocusOnGameClose: false }],
    "skip warnings": ["behavior", (v) => v.click(sw("skipNonEssentialWarnings")), { skipNonEssentialWarnings: true }],
    language: ["language", (v) => v.click('[data-language="JAPANESE"]'), { language: "JAPANESE" }],
    "automatic java": ["java", (v) => v.click('[data-runtime="automatic"]'), { javaPath: null }, { javaPath: "/x" }],
    "java tile": ["java", (v) => v.click('[data-runtime="/jvm/8/bin/java"]'), { javaPath: "/jvm/8/bin/java" }],
    "emptied java path": [
      "java",
      (v) => v.input('[data-setting="javaPath"] input', ""),
      { javaPath: null },
      { javaPath: "/x" },
    ],
    "aikar preset": ["java", (v) => v.click("[data-apply-aikar]"), { jvmArguments: AIKAR_FLAGS }],
    "memory slider": [
      "java",
      (v) => v.input('[data-setting="memoryAmount"] input', "8192"),
      { memoryAmount: 8192 },
      { autoMemory: false },
    ],
    environment: [
      "java",
      (v) => v.input('[data-setting="environmentVariables"] input', "A=b"),
      { environmentVariables: "A=b" },
    ],
    preset: ["window", (v) => v.click('[data-preset="1280x720"]'), { screenWidth: 1280, screenHeight: 720 }],
    "locked width": [
      "window",
      (v) => typeAndLeave(v, "screenWidth", ["1000"]),
      { screenWidth: 1000, screenHeight: 563 },
      { lockAspectRatio: true },
    ],
    "locked height, with Enter": [
      "window",
      (v) => typeAndLeave(v, "screenHeight", ["720"], "Enter"),
      { screenWidth: 1280, screenHeight: 720 },
      { lockAspectRatio: true },
    ],
    "lock on": [
      "window",
      (v) => v.click(sw("lockAspectRatio")),
      { lockAspectRatio: true, screenHeight: 768 },
      { screenWidth: 1366 },
    ],
    swap: [
      "window",
      (v) => v.click("[data-swap-resolution]"),
      { screenWidth: 1080, screenHeight: 1920 },
      { screenWidth: 1920, screenHeight: 1080, lockAspectRatio: true },
    ],
    monitor: ["window", (v) => v.click("[data-monitor-resolution]"), { screenWidth: 2560, screenHeight: 1440 }],
    wrapper: [
      "hooks",
      (v) => v.input('[data-setting="wrapperCommand"] input', "gamemoderun"),
      { wrapperCommand: "gamemoderun" },
    ],
    "cache limit": ["resources", (v) => v.input('[data-setting="cacheLimitGb"] input', "20"), { cacheLimitGb: 20 }],
    "concurrent writes": [
      "resources",
      (v) => v.input('[data-setting="maxConcurrentWrites"] input', "7"),
      { maxConcurrentWrites: 7 },
    ],
  };

  it.each(Object.entries(cases))("%s", async (_name, [tab, run, expected, start]) => {
    const state = launcherState(start);
    const fake = await open(state, tab);
    await run(view);
    expect(writes(fake)).toEqual([{ ...state, ...expected }]);
    expect(useLauncherStore.getState().state).toEqual({ ...state, ...expected });
  });
});

describe("the width and height fields", () => {
  it("keep what the player types until the field is left", async () => {
    const state = launcherState({ screenWidth: 854, screenHeight: 480 });
    const fake = await open(state, "window");
    await typeAndLeave(view, "screenWidth", ["85", "8", "", "1", "19", "192", "1920"]);
    expect(writes(fake)).toEqual([{ ...state, screenWidth: 1920 }]);
    expect(view.find<HTMLInputElement>('[data-setting="screenWidth"] input').value).toBe("1920");
  });

  it("write nothing when left unchanged, also after Enter", async () => {
    const state = launcherState({ screenWidth: 854 });
    const fake = await open(state, "window");
    await typeAndLeave(view, "screenWidth", ["1280"], "Enter");
    await typeAndLeave(view, "screenWidth", []);
    await typeAndLeave(view, "screenHeight", []);
    expect(writes(fake)).toEqual([{ ...state, screenWidth: 1280 }]);
  });

  it.each([
    ["0", "screenWidth"],
    ["", "screenWidth"],
    ["-5", "screenHeight"],
    ["1.5", "screenHeight"],
    ["abc", "screenWidth"],
  ])("go back to the stored value after %j", async (text, setting) => {
    const state = launcherState({ screenWidth: 1366, screenHeight: 768 });
    const fake = await open(state, "window");
    await typeAndLeave(view, setting, [text]);
    expect(writes(fake)).toEqual([]);
    expect(view.find<HTMLInputElement>(`[data-setting="${setting}"] input`).value).toBe(
      String(state[setting as "screenWidth" | "screenHeight"]),
    );
  });

  it("show a value written elsewhere", async () => {
    await open(launcherState({ screenWidth: 854, screenHeight: 480 }), "window");
    await view.click('[data-preset="1920x1080"]');
    expect(view.find<HTMLInputElement>('[data-setting="screenWidth"] input').value).toBe("1920");
    expect(view.find<HTMLInputElement>('[data-setting="screenHeight"] input').value).toBe("1080");
  });
});

describe("settings screen", () => {
  it.each([
    ["verify_and_repair_content", "[data-verify]"],
    ["clear_content_cache", "[data-clear-cache]"],
  ])("disables both cache actions while %s runs", async (command, button) => {
    const fake = await open(launcherState(), "resources");
    let finish: () => void = () => {};
    const answer = command === "clear_content_cache" ? 1536 : { checked: 1, repaired: 0 };
    fake.on(command, () => new Promise((r) => (finish = () => r(answer))));
    await view.click(button);
    const disabled = () => ["[data-verify]", "[data-clear-cache]"].map((b) => view.find<HTMLButtonElement>(b).disabled);
    expect(disabled()).toEqual([true, true]);
    await view.click(button);
    expect(fake.commands().filter((c) => c === command)).toHaveLength(1);
    await act(() => finish());
    await settle();
    expect(disabled()).toEqual([false, false]);
  });

  it("switches the window frame at once with the write", async () => {
    const fake = await open(launcherState(), "appearance");
    await view.click('[data-setting="nativeDecorations"] [role="switch"]');
    expect(fake.commands()).toContain("plugin:window|set_decorations");
    expect(fake.calls.find((c) => c.command === "plugin:window|set_decorations")?.args).toEqual({ value: true });
  });

  it("reloads the versions only after the filter's save has answered", async () => {
    const fake = await open(launcherState(), "features");
    let release: () => void = () => {};
    fake.on("update_launcher_state", () => new Promise<null>((r) => (release = () => r(null))));
    await view.click('[data-setting="snapshotFilter"] [role="switch"]');
    expect(fake.commands()).not.toContain("get_versions");
    release();
    await new Promise((r) => setTimeout(r, 0));
    await view.click("[data-tab=features]");
    expect(fake.commands().slice(-2)).toEqual(["update_launcher_state", "get_versions"]);
  });

  it("shows a rejected save and puts the stored value back", async () => {
    const stored = launcherState();
    const fake = await open(stored, "behavior");
    fake.fail("update_launcher_state", "disk full");
    await view.click('[data-setting="compactMode"] [role="switch"]');
    expect(useLauncherStore.getState().lastError).toBe("disk full");
    expect(useLauncherStore.getState().state?.compactMode).toBe(false);
    expect(view.find('[data-setting="compactMode"] [role="switch"]').getAttribute("aria-checked")).toBe("false");
  });

  it("disables the memory slider while memory is automatic", async () => {
    await open(launcherState({ autoMemory: true, memoryAmount: 6144 }), "java");
    const slider = view.find<HTMLInputElement>('[data-setting="memoryAmount"] input');
    expect(slider.disabled).toBe(true);
    expect(view.find('[data-setting="memoryAmount"]').textContent).toContain("6144 MB");
  });

  it("shows one tile per major version and marks Automatic while the path is null", async () => {
    await open(launcherState({ javaPath: null }), "java");
    const tiles = view.findAll("[data-runtime]");
    expect(tiles.map((t) => t.getAttribute("data-runtime"))).toEqual([
      "automatic",
      "/jvm/17a/bin/java",
      "/jvm/8/bin/java",
    ]);
    expect(tiles.map((t) => (t.textContent?.startsWith("Java ") ? t.textContent.slice(0, 7) : "auto"))).toEqual([
      "auto",
      "Java 17",
      "Java 8/",
    ]);
    expect(tiles[0]?.getAttribute("aria-pressed")).toBe("true");
  });

  it("says so when no runtime is found or the scan fails", async () => {
    const fake = backEnd(launcherState());
    fake.fail("list_java_installations", "no");
    view = await mountView(<SettingsView onBack={() => {}} />, fake);
    await view.click('[data-tab="java"]');
    expect(view.findAll("[data-runtime]")).toHaveLength(1);
    expect(view.find("[data-no-java]").textContent).toContain("No Java installations detected");
  });

  it("asks the runtimes and the figures each time their tab is entered", async () => {
    const fake = await open(launcherState(), "java");
    await view.click('[data-tab="resources"]');
    await view.click('[data-tab="java"]');
    await view.click('[data-tab="resources"]');
    const asked = fake.commands().filter((c) => c === "list_java_installations" || c === "get_storage_usage");
    expect(asked).toEqual([
      "list_java_installations",
      "get_storage_usage",
      "list_java_installations",
      "get_storage_usage",
    ]);
  });

  it("shows the storage figures, the results of repair and clear, and dashes on failure", async () => {
    const fake = await open(launcherState(), "resources");
    expect(view.find("[data-storage-total]").textContent).toBe("3.0 KB");
    expect(view.find("[data-app-directory]").textContent).toBe("/data");
    await view.click("[data-verify]");
    expect(view.find("[data-storage-status]").textContent).toBe("Checked 12 files and repaired 2 entries.");
    await view.click("[data-clear-cache]");
    expect(view.find("[data-storage-status]").textContent).toBe("Freed 1.5 KB of disk space.");
    fake.fail("clear_content_cache", "busy");
    await view.click("[data-clear-cache]");
    expect(view.find("[data-storage-status]").textContent).toBe("busy");
    fake.fail("get_storage_usage", "gone");
    await view.click("[data-refresh-storage]");
    expect(view.find("[data-storage-total]").textContent).toBe("—");
    expect(view.find("[data-storage-cache]").textContent).toBe("—");
  });

  it("renders nothing before the settings are loaded and opens on Appearance", async () => {
    useLauncherStore.setState({ ...initial, state: null });
    view = await mountView(<SettingsView onBack={() => {}} />, new FakeTransport());
    expect(view.container.innerHTML).toBe("");
    await view.unmount();
    await open(launcherState(), "appearance");
    expect(view.find('[role="tab"][aria-selected="true"]').getAttribute("data-tab")).toBe("appearance");
  });
});
