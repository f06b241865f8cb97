// The play area's components over the fake back end.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectTransport } from "../../bridge";
import { FakeTransport } from "../../bridge/fakeTransport";
import type { GameVersionEntry } from "../../bridge/records";
import { useApiStatusStore } from "../../stores/apiStatusStore";
import { useLauncherStore } from "../../stores/launcherStore";
import { launcherState, profile, version } from "../../stores/testFixtures";
import { CreateInstanceDialog } from "./components/CreateInstanceDialog";
import { LaunchButton } from "./components/LaunchButton";
import { initialLaunchState } from "./launchReducer";
import { usePlayStore } from "./playStore";
import { ProfileSelector } from "./components/ProfileSelector";
import { SideColumn } from "./components/SideColumn";
import { VersionSelector } from "./components/VersionSelector";

const initial = { launcher: useLauncherStore.getState(), status: useApiStatusStore.getState() };
let container: HTMLDivElement;
let fake: FakeTransport;

async function settle() {
  for (let i = 0; i < 6; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}

async function mount(node: preact.ComponentChild) {
  await act(() => render(node, container));
  await settle();
}

// The whole page: popovers open in the body.
const $ = <E extends Element = HTMLElement>(selector: string) => document.querySelector<E>(selector);
const $$ = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];

async function click(element: Element | null) {
  expect(element).not.toBeNull();
  await act(() => (element as HTMLElement).click());
  await settle();
}

async function type(input: Element | null, text: string) {
  const field = input as HTMLInputElement;
  await act(() => {
    field.value = text;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await settle();
}

// A promise the test resolves or rejects when it likes.
function later<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const release = (id: string): GameVersionEntry => version(id);

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  fake = new FakeTransport();
  connectTransport(fake);
  useLauncherStore.setState({ ...initial.launcher, state: launcherState() });
  useApiStatusStore.setState(initial.status);
  usePlayStore.setState({ launch: initialLaunchState });
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  render(null, container);
  container.remove();
  vi.restoreAllMocks();
});

describe("LaunchButton", () => {
  beforeEach(() => {
    useLauncherStore.setState({
      state: launcherState({ selectedProfileId: "p1", selectedVersionId: "1.20.1" }),
      versions: [version("1.20.1", true)],
    });
    fake.answer("is_game_running", false).answer("get_versions", [version("1.20.1", true)]);
  });
  const face = () => $("[data-launch-button]")?.getAttribute("data-face");
  const text = () => $("[data-launch-button]")?.textContent;

  it("goes through its stages to running and back to idle", async () => {
    const launched = later<null>();
    fake.on("launch_game", () => launched.promise);
    await mount(<LaunchButton />);
    expect(face()).toBe("idle");
    expect(text()).toContain("Play");

    await click($("[data-launch-button]"));
    expect(fake.calls.find((c) => c.command === "launch_game")?.args).toEqual({ profileId: "p1", versionId: "1.20.1" });
    expect(text()).toBe("Preparing... 0%");

    await act(() =>
      fake.emit("launch-progress", { status: "downloading_assets", progress: 0.3, detail: "12.0/40.5 MB" }),
    );
    expect(text()).toBe("Downloading assets... 30% (12.0/40.5 MB)");
    expect($("[role=progressbar]")?.getAttribute("aria-valuenow")).toBe("30");

    await act(() => fake.emit("launch-progress", { status: "success", progress: 1, detail: null }));
    launched.resolve(null);
    await settle();
    expect(face()).toBe("running");
    expect(text()).toContain("Game is running");
    expect($<HTMLButtonElement>("[data-launch-button]")?.disabled).toBe(true);

    await act(() => fake.emit("launch-progress", { status: "finished", progress: null, detail: null }));
    expect(face()).toBe("idle");
  });

  it("reads Play once the launch that downloaded the version has answered", async () => {
    useLauncherStore.setState({
      state: launcherState({ selectedProfileId: "p1", selectedVersionId: "1.20.4" }),
      versions: [version("1.20.4")],
    });
    const launched = later<null>();
    let installed = false;
    fake.on("launch_game", () => launched.promise);
    fake.on("get_versions", () => [version("1.20.4", installed)]);
    await mount(<LaunchButton />);
    expect(text()).toContain("Download");

    await click($("[data-launch-button]"));
    await act(() => fake.emit("launch-progress", { status: "installing_version", progress: 0.5, detail: null }));
    // The version is installed and the game starts; the launch then answers.
    installed = true;
    await act(() => fake.emit("launch-progress", { status: "success", progress: 1, detail: null }));
    launched.resolve(null);
    await settle();
    await act(() => fake.emit("launch-progress", { status: "finished", progress: null, detail: null }));
    expect(face()).toBe("idle");
    expect(text()).toContain("Play");
    expect(useLauncherStore.getState().versions).toEqual([version("1.20.4", true)]);
  });

  it("reloads the version list after a launch that failed, which may have installed it", async () => {
    vi.spyOn(window, "alert").mockImplementation(() => {});
    useLauncherStore.setState({
      state: launcherState({ selectedProfileId: "p1", selectedVersionId: "1.20.4" }),
      versions: [version("1.20.4")],
    });
    const launched = later<null>();
    let installed = false;
    fake.on("launch_game", () => launched.promise);
    fake.on("get_versions", () => [version("1.20.4", installed)]);
    await mount(<LaunchButton />);
    await click($("[data-launch-button]"));
    installed = true;
    launched.reject("Java could not be found");
    await settle();
    expect(text()).toContain("Play");
  });

  it("names the installer processors' stage", async () => {
    fake.on("launch_game", () => later<null>().promise);
    await mount(<LaunchButton />);
    await click($("[data-launch-button]"));
    await act(() => fake.emit("launch-progress", { status: "post_processing", progress: 0.6, detail: null }));
    expect(text()).toBe("Post-processing... 60%");
  });

  it("shows the raw message in an alert when the launch is refused", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    fake.fail("launch_game", "Game is already running");
    await mount(<LaunchButton />);
    await click($("[data-launch-button]"));
    expect(alert).toHaveBeenCalledWith("Launch error: Game is already running");
    expect(face()).toBe("idle");
  });

  it("returns a button mounted during the launch to idle when the launch fails", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    const launched = later<null>();
    fake.on("launch_game", () => launched.promise);
    await mount(<LaunchButton />);
    await click($("[data-launch-button]"));
    await act(() => fake.emit("launch-progress", { status: "downloading_libraries", progress: 0.6, detail: "3/10" }));
    // The player leaves the play screen and comes back; the back end counts the launch as running.
    await act(() => render(null, container));
    fake.answer("is_game_running", true);
    await mount(<LaunchButton />);
    expect(face()).toBe("launching");
    expect(text()).toBe("Downloading libraries... 60% (3/10)");

    launched.reject("Java could not be found");
    await settle();
    expect(alert).toHaveBeenCalledWith("Launch error: Java could not be found");
    expect(face()).toBe("idle");
    expect($<HTMLButtonElement>("[data-launch-button]")?.disabled).toBe(false);
  });

  it.each([
    ["a game that ended while no button listened", { ...initialLaunchState, isRunning: true }, false, "idle"],
    ["a game started elsewhere", initialLaunchState, true, "running"],
    ["a launch under way", { ...initialLaunchState, isLaunching: true, launchStatus: "starting" }, true, "launching"],
  ])("at mount takes the back end's word on %s", async (_, launch, running, shown) => {
    usePlayStore.setState({ launch });
    fake.answer("is_game_running", running);
    await mount(<LaunchButton />);
    expect(face()).toBe(shown);
  });

  it("counts the game as started when the launch answers while no button listened", async () => {
    const launched = later<null>();
    fake.on("launch_game", () => launched.promise);
    await mount(<LaunchButton />);
    await click($("[data-launch-button]"));
    await act(() => render(null, container));
    launched.resolve(null);
    await settle();
    fake.answer("is_game_running", true);
    await mount(<LaunchButton />);
    expect(face()).toBe("running");
  });

  it("keeps every mounted button on the same launch", async () => {
    const launched = later<null>();
    fake.on("launch_game", () => launched.promise);
    const second = document.createElement("div");
    document.body.append(second);
    await mount(<LaunchButton />);
    await act(() => render(<LaunchButton />, second));
    await settle();
    await click($("[data-launch-button]"));
    const faces = () => $$("[data-launch-button]").map((b) => b.getAttribute("data-face"));
    expect(faces()).toEqual(["launching", "launching"]);
    expect(fake.listenerCount("launch-progress")).toBe(1);
    await act(() => fake.emit("launch-progress", { status: "success", progress: 1, detail: null }));
    expect(faces()).toEqual(["running", "running"]);
    await act(() => fake.emit("launch-progress", { status: "finished", progress: null, detail: null }));
    expect(faces()).toEqual(["idle", "idle"]);
    await act(() => render(null, second));
    second.remove();
    launched.resolve(null);
  });

  it("shows running when mounted while a game runs, and stops listening at unmount", async () => {
    fake.answer("is_game_running", true);
    await mount(<LaunchButton />);
    expect(face()).toBe("running");
    expect(fake.listenerCount("launch-progress")).toBe(1);
    await act(() => render(null, container));
    await settle();
    expect(fake.listenerCount("launch-progress")).toBe(0);
  });

  it.each([
    ["no profile", { selectedProfileId: null }, true, "Play"],
    ["no version", { selectedVersionId: null }, true, "Download"],
    ["a downloadable version", { selectedVersionId: "1.21.4" }, false, "Download"],
  ])("with %s", async (_, patch, disabled, label) => {
    useLauncherStore.setState({
      state: launcherState({ selectedProfileId: "p1", selectedVersionId: "1.20.1", ...patch }),
    });
    fake.fail("is_game_running", "no state");
    await mount(<LaunchButton />);
    expect($<HTMLButtonElement>("[data-launch-button]")?.disabled).toBe(disabled);
    expect(text()).toContain(label);
  });
});

describe("ProfileSelector", () => {
  it("adds a trimmed offline name and selects it by its offline entry", async () => {
    const added = [profile("m1", "Steve", true), profile("o1", "Steve")];
    fake.answer("add_offline_profile", added).answer("select_profile", null);
    await mount(<ProfileSelector />);
    await click($("[data-add-profile]"));
    const submit = () => $<HTMLButtonElement>("[role=dialog] button[type=submit]")!;
    await type($("#offline-name"), "   ");
    expect(submit().disabled).toBe(true);
    await type($("#offline-name"), "  Steve ");
    await click(submit());
    expect(fake.calls.find((c) => c.command === "add_offline_profile")?.args).toEqual({ username: "Steve" });
    expect(fake.calls.find((c) => c.command === "select_profile")?.args).toEqual({ id: "o1" });
    expect($("[role=dialog]")).toBeNull();
    expect($("[data-profile-selector] [role=combobox]")?.textContent).toContain("Steve(No-Premium)");
  });

  it("keeps the dialog open with the back end's reason when the add is refused, in the page's language", async () => {
    const refusal = "No se pudo leer el archivo de perfiles: profiles.json es una carpeta, no un archivo";
    fake.fail("add_offline_profile", refusal);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await mount(<ProfileSelector />);
    await click($("[data-add-profile]"));
    await type($("#offline-name"), "Steve");
    await click($("[role=dialog] button[type=submit]"));
    expect($("[role=dialog]")).not.toBeNull();
    expect($("[data-offline-error]")?.textContent).toBe(`The profile could not be added: ${refusal}`);
    expect($<HTMLInputElement>("#offline-name")?.value).toBe("Steve");
    expect(fake.commands()).not.toContain("select_profile");
    // Added on the next try, the line goes with the dialog.
    fake.answer("add_offline_profile", [profile("o1", "Steve")]).answer("select_profile", null);
    await click($("[role=dialog] button[type=submit]"));
    expect($("[role=dialog]")).toBeNull();
  });

  it("disables Premium while the service is unavailable", async () => {
    useApiStatusStore.setState({ available: false, checked: true });
    await mount(<ProfileSelector />);
    await click($("[data-add-profile]"));
    const premium = $<HTMLButtonElement>("[data-profile-kind=premium]")!;
    expect(premium.disabled).toBe(true);
    expect(premium.title).toBe("Unavailable");
  });

  it("signs in with Microsoft and selects the new profile even after the dialog closed", async () => {
    const poll = later<unknown>();
    fake
      .answer("start_msa_auth", {
        flow_id: "f1",
        user_code: "ABCD-EFGH",
        verification_uri: "https://login.example/device",
        verification_uri_complete: null,
        expires_in: 900,
        interval: 5,
        message: "",
      })
      .on("poll_msa_auth", () => poll.promise)
      .answer("get_profiles", [profile("ms1", "Alex", true)])
      .answer("select_profile", null)
      .answer("plugin:opener|open_url", null);
    await mount(<ProfileSelector />);
    await click($("[data-add-profile]"));
    await click($("[data-profile-kind=premium]"));
    await click($("[data-msa=start] button"));
    expect($("[data-msa=code] code")?.textContent).toBe("ABCD-EFGH");
    expect(fake.calls.find((c) => c.command === "poll_msa_auth")?.args).toEqual({ flowId: "f1", interval: 5 });
    expect(JSON.stringify(fake.calls.find((c) => c.command === "poll_msa_auth")?.args)).toBe(
      '{"flowId":"f1","interval":5}',
    );
    await click($("[data-msa=code] button"));
    expect(fake.calls.find((c) => c.command === "plugin:opener|open_url")?.args).toEqual({
      url: "https://login.example/device",
    });

    await click($("[data-dialog-close]"));
    expect($("[role=dialog]")).toBeNull();
    poll.resolve(profile("ms1", "Alex", true));
    await settle();
    expect(fake.calls.find((c) => c.command === "select_profile")?.args).toEqual({ id: "ms1" });
    expect(useLauncherStore.getState().state?.selectedProfileId).toBe("ms1");
  });

  it("shows a sign-in failure under the Premium panel", async () => {
    fake.fail("start_msa_auth", "Service returned 503");
    await mount(<ProfileSelector />);
    await click($("[data-add-profile]"));
    await click($("[data-profile-kind=premium]"));
    await click($("[data-msa=start] button"));
    expect($("[data-msa=start] [role=alert]")?.textContent).toBe("Authentication failed: Service returned 503");
  });

  it("deletes the selected profile at once", async () => {
    useLauncherStore.setState({
      state: launcherState({ selectedProfileId: "p1" }),
      profiles: [profile("p1", "Steve"), profile("p2", "Alex")],
    });
    fake.answer("remove_profile", [profile("p2", "Alex")]);
    await mount(<ProfileSelector />);
    await click($("[data-delete-profile]"));
    expect(fake.commands()).toEqual(["remove_profile"]);
    expect(useLauncherStore.getState().state?.selectedProfileId).toBeNull();
    expect($("[data-delete-profile]")).toBeNull();
  });
});

describe("VersionSelector and its instance actions", () => {
  beforeEach(() => {
    useLauncherStore.setState({
      state: launcherState({ selectedVersionId: "my-pack" }),
      versions: [{ ...version("my-pack", true), name: "My Pack" }, release("1.21.4")],
    });
    fake.answer("select_version", null).answer("open_version_folder", null).answer("delete_instance", null);
  });

  it("shows the instance actions only for an installed instance", async () => {
    vi.stubGlobal("matchMedia", () => ({ matches: true, addEventListener() {}, removeEventListener() {} }));
    await mount(<VersionSelector />);
    expect($("[data-version-selector] [role=combobox]")?.textContent).toContain("My Pack");
    await click($("[data-open-folder]"));
    expect(fake.calls.at(-1)).toEqual({ command: "open_version_folder", args: { versionId: "my-pack" } });

    await click($("[data-version-selector] [role=combobox]"));
    await click($("[data-version-id='1.21.4']")?.closest("button") ?? null);
    expect(fake.calls.at(-1)).toEqual({ command: "select_version", args: { id: "1.21.4" } });
    await act(() => new Promise((r) => setTimeout(r, 400)));
    await settle();
    expect($("[data-instance-actions]")).toBeNull();
    vi.unstubAllGlobals();
  });

  it("deletes an instance only after the confirmation", async () => {
    fake.answer("get_versions", [release("1.21.4")]);
    await mount(<VersionSelector />);
    await click($("[data-delete-instance]"));
    expect($("[role=dialog]")?.textContent).toContain("Are you sure you want to delete this instance?");
    expect(fake.commands()).not.toContain("delete_instance");
    await click($("[role=dialog] [data-confirm]"));
    expect(fake.calls.find((c) => c.command === "delete_instance")?.args).toEqual({ versionId: "my-pack" });
    expect(useLauncherStore.getState().state?.selectedVersionId).toBeNull();
  });
});

describe("CreateInstanceDialog", () => {
  beforeEach(() => {
    useLauncherStore.setState({ versions: [release("1.21.4"), release("1.20.1"), release("1.12.2")] });
    fake.answer("select_version", null);
  });
  const versionSelect = () => $("[data-select=game-version] [role=combobox]")?.textContent;
  const createButton = () => $<HTMLButtonElement>("[data-create]")!;

  async function chooseLoader(label: string) {
    await click($("[data-select=loader] [role=combobox]"));
    const option = $$("[data-select=loader] [role=option]").find((o) => o.textContent === label);
    await click(option ?? null);
  }

  it("drops a loader answer that a newer choice overtook", async () => {
    const forge = later<string[]>();
    const answers: Record<string, Promise<string[]>> = {
      fabric: Promise.resolve(["1.21.4", "1.20.1"]),
      forge: forge.promise,
      quilt: Promise.resolve(["1.20.1"]),
    };
    fake.on("get_loader_mc_versions", (args) => answers[args.loader as string]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    expect(versionSelect()).toBe("1.21.4");

    await chooseLoader("Forge");
    expect(createButton().disabled).toBe(true);
    await chooseLoader("Quilt");
    expect(versionSelect()).toBe("1.20.1");
    forge.resolve(["1.12.2"]);
    await settle();
    expect(versionSelect()).toBe("1.20.1");
    await click($("[data-select=game-version] [role=combobox]"));
    expect($$("[data-select=game-version] [role=option]").map((o) => o.textContent)).toEqual(["1.20.1"]);
  });

  it("leaves no version when the loader shares none, and shows a failed lookup", async () => {
    fake.on("get_loader_mc_versions", (args) => {
      if (args.loader === "forge") return ["1.7.10"];
      if (args.loader === "neoforge") throw "Failed to fetch NeoForge versions";
      return ["1.21.4"];
    });
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await type($("#instance-name"), "Pack");
    await chooseLoader("Forge");
    expect(versionSelect()).toBe("Версия");
    expect(createButton().disabled).toBe(true);
    await chooseLoader("NeoForge");
    expect($("[data-create-error]")?.textContent).toBe("Failed to fetch NeoForge versions");
    await click($("[data-select=game-version] [role=combobox]"));
    expect($$("[data-select=game-version] [role=option]").map((o) => o.textContent)).toEqual([
      "1.21.4",
      "1.20.1",
      "1.12.2",
    ]);
  });

  it("creates with explicit nulls, reloads the versions and selects the new instance", async () => {
    fake
      .answer("get_loader_mc_versions", ["1.21.4"])
      .answer("create_instance", "my-pack-1.20")
      .answer("get_versions", [version("my-pack-1.20", true)]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await chooseLoader("Vanilla");
    await type($("#instance-name"), "My Pack 1.20");
    await click(createButton());
    const create = fake.calls.find((c) => c.command === "create_instance");
    expect(JSON.stringify(create?.args)).toBe(
      '{"id":"my-pack-1.20","baseVersion":"1.21.4","loader":"vanilla","loaderVersion":null,"files":null}',
    );
    expect(fake.commands().slice(-2)).toEqual(["get_versions", "select_version"]);
    expect(fake.calls.at(-1)?.args).toEqual({ id: "my-pack-1.20" });
    expect($("[role=dialog]")).toBeNull();
    await click($("[data-create-instance]"));
    expect($<HTMLInputElement>("#instance-name")?.value).toBe("");
  });

  it.each([
    ["a name of dots", "..", true],
    ["a name of blanks", "   ", true],
    ["a name with a dot in it", "a.b", false],
  ])("with %s the Create button is disabled: %s", async (_, name, disabled) => {
    fake.answer("get_loader_mc_versions", ["1.21.4"]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await type($("#instance-name"), name);
    expect(createButton().disabled).toBe(disabled);
  });

  it("keeps the dialog open with the rejection", async () => {
    fake.answer("get_loader_mc_versions", ["1.21.4"]).fail("create_instance", "Invalid instance id");
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await type($("#instance-name"), "Pack");
    await click(createButton());
    expect($("[data-create-error]")?.textContent).toBe("Invalid instance id");
    expect($<HTMLInputElement>("#instance-name")?.value).toBe("Pack");
  });

  // The file input of the open dialog, with `file` chosen in it.
  async function chooseFile(file: File) {
    const input = $<HTMLInputElement>("[data-import-file]")!;
    Object.defineProperty(input, "files", { value: [file], configurable: true });
    await act(() => {
      input.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    return input;
  }

  it("imports a modpack file in slices, and the same file can be chosen again", async () => {
    const sent: number[] = [];
    fake
      .answer("get_loader_mc_versions", ["1.21.4"])
      .answer("start_modpack_upload", "u1")
      .on("append_modpack_upload", async (args) => {
        sent.push(...new Uint8Array(await (args.chunk as Blob).arrayBuffer()));
        return sent.length;
      })
      .fail("import_modpack_upload", "Invalid modpack: missing modrinth.index.json")
      .answer("get_versions", [version("pack", true)]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    expect($<HTMLInputElement>("[data-import-file]")?.accept).toBe(".mrpack,.zip");
    const file = new File([new Uint8Array([80, 75, 3, 4, 255])], "pack.mrpack");
    const input = await chooseFile(file);
    expect(fake.calls.find((c) => c.command === "start_modpack_upload")?.args).toEqual({
      fileName: "pack.mrpack",
      fileSize: 5,
    });
    expect(sent).toEqual([80, 75, 3, 4, 255]);
    expect(input.value).toBe("");
    expect($("[data-import-error]")?.textContent).toBe("Invalid modpack: missing modrinth.index.json");
    // A quick upload shows no progress.
    expect($("[data-import-progress]")).toBeNull();

    fake.answer("import_modpack_upload", "pack");
    await chooseFile(file);
    expect(fake.commands().filter((c) => c === "import_modpack_upload")).toHaveLength(2);
    expect(fake.calls.at(-1)).toEqual({ command: "select_version", args: { id: "pack" } });
    expect($("[role=dialog]")).toBeNull();
  });

  it("shows the upload's progress once it has taken a second, until the import ends", async () => {
    const first = later<number>();
    const second = later<number>();
    const slices = [first, second];
    const imported = later<string>();
    let appends = 0;
    fake
      .answer("get_loader_mc_versions", ["1.21.4"])
      .answer("start_modpack_upload", "u1")
      .on("append_modpack_upload", () => slices[appends++]?.promise)
      .on("import_modpack_upload", () => imported.promise)
      .answer("get_versions", [version("big", true)]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    // Only the answers' promises move the upload on meanwhile.
    const flush = () =>
      act(async () => {
        for (let i = 0; i < 10; i++) await Promise.resolve();
      });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      // Two slices of 4 MiB and a bit: the second one short.
      const input = $<HTMLInputElement>("[data-import-file]")!;
      Object.defineProperty(input, "files", {
        value: [new File([new Uint8Array((4 << 20) + 1)], "big.mrpack")],
        configurable: true,
      });
      await act(() => {
        input.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await flush();
      expect(appends).toBe(1);
      expect($("[data-import-progress]")).toBeNull();
      await act(() => {
        vi.advanceTimersByTime(999);
      });
      expect($("[data-import-progress]")).toBeNull();
      await act(() => {
        vi.advanceTimersByTime(1);
      });
      expect($("[data-import-progress]")?.getAttribute("aria-valuenow")).toBe("0");
      first.resolve(4 << 20);
      await flush();
      expect($("[data-import-progress]")?.getAttribute("aria-valuenow")).toBe("99");
      second.resolve((4 << 20) + 1);
      await flush();
      expect($("[data-import-progress]")?.getAttribute("aria-valuenow")).toBe("100");
      expect($("[data-import]")?.textContent).toContain("Importing...");
      imported.resolve("big");
      await flush();
    } finally {
      vi.useRealTimers();
    }
    await settle();
    expect($("[data-import-progress]")).toBeNull();
    expect($("[role=dialog]")).toBeNull();
  });

  // The ways out of the dialog: each is a Cancel.
  const closings: Array<[string, () => Promise<void>]> = [
    ["Cancel", () => click($("[data-create-cancel]"))],
    [
      "Escape",
      async () => {
        await act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
        await settle();
      },
    ],
    ["the close button", () => click($("[data-dialog-close]"))],
    ["a press outside", () => click($("[data-dialog-overlay]"))],
  ];

  // A dialog with an upload of two slices under way: the first slice's answer waits.
  async function uploadUnderWay() {
    const slice = later<number>();
    fake
      .answer("get_loader_mc_versions", ["1.21.4"])
      .answer("start_modpack_upload", "u1")
      .on("append_modpack_upload", () => slice.promise)
      .answer("cancel_modpack_upload", null)
      .answer("import_modpack_upload", "cancel-pack")
      .answer("get_versions", [version("cancel-pack", true)]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await chooseFile(new File([new Uint8Array((4 << 20) + 1)], "Cancel Pack.mrpack"));
    return slice;
  }

  it.each(closings)("%s during the upload ends it and leaves no instance", async (_, closeDialog) => {
    const slice = await uploadUnderWay();
    expect(fake.commands()).toContain("append_modpack_upload");
    await closeDialog();
    expect($("[role=dialog]")).toBeNull();
    expect(fake.commands()).toContain("cancel_modpack_upload");
    expect(fake.calls.find((c) => c.command === "cancel_modpack_upload")?.args).toEqual({ uploadId: "u1" });
    slice.resolve(4 << 20);
    await settle();
    expect(fake.commands().filter((c) => c === "append_modpack_upload")).toHaveLength(1);
    expect(fake.commands()).not.toContain("import_modpack_upload");
    expect(fake.commands()).not.toContain("select_version");
    // Opened again, the dialog shows no error of the cancelled upload.
    await click($("[data-create-instance]"));
    expect($("[data-import-error]")).toBeNull();
    expect($("[data-import]")?.textContent).toContain("Import");
  });

  // A dialog whose pack is in and being imported: the import's answer waits.
  async function importUnderWay() {
    const imported = later<string>();
    fake
      .answer("get_loader_mc_versions", ["1.21.4"])
      .answer("start_modpack_upload", "u1")
      .answer("append_modpack_upload", 5)
      .on("import_modpack_upload", () => imported.promise)
      .answer("cancel_modpack_upload", null)
      .answer("get_versions", [version("pack", true)]);
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await chooseFile(new File([new Uint8Array(5)], "pack.mrpack"));
    expect(fake.commands()).toContain("import_modpack_upload");
    return imported;
  }

  it.each(closings)(
    "%s while the pack is imported cancels the import and leaves no instance",
    async (_, closeDialog) => {
      const imported = await importUnderWay();
      expect($<HTMLButtonElement>("[data-create-cancel]")?.disabled).toBe(false);
      await closeDialog();
      expect($("[role=dialog]")).toBeNull();
      expect(fake.calls.find((c) => c.command === "cancel_modpack_upload")?.args).toEqual({ uploadId: "u1" });
      imported.reject("La importación del modpack se canceló");
      await settle();
      expect(fake.commands()).not.toContain("get_versions");
      expect(fake.commands()).not.toContain("select_version");
      // Opened again, the dialog shows neither the cancelled import nor its error.
      await click($("[data-create-instance]"));
      expect($("[data-import-error]")).toBeNull();
      expect($("[data-import]")?.textContent).not.toContain("Importing");
      expect($("[data-import-progress]")).toBeNull();
    },
  );

  it("shows an instance its import kept before the cancel reached the back end, and stays closed", async () => {
    const imported = await importUnderWay();
    await click($("[data-create-cancel]"));
    imported.resolve("pack");
    await settle();
    expect(fake.calls.at(-1)).toEqual({ command: "select_version", args: { id: "pack" } });
    expect($("[role=dialog]")).toBeNull();
  });

  it("takes a new pack at once after a cancelled import, whose late end changes nothing", async () => {
    const imported = await importUnderWay();
    await click($("[data-create-cancel]"));
    await click($("[data-create-instance]"));
    const second = later<string>();
    fake.on("start_modpack_upload", () => "u2").on("import_modpack_upload", () => second.promise);
    await chooseFile(new File([new Uint8Array(5)], "other.mrpack"));
    expect($("[data-import]")?.textContent).toContain("Importing");
    imported.reject("La importación del modpack se canceló");
    await settle();
    // The first import's end leaves the second's box as it is.
    expect($("[data-import]")?.textContent).toContain("Importing");
    expect($("[data-import-error]")).toBeNull();
    second.resolve("other");
    await settle();
    expect(fake.calls.at(-1)).toEqual({ command: "select_version", args: { id: "other" } });
    expect($("[role=dialog]")).toBeNull();
  });
});

describe("dialogs of the play area", () => {
  beforeEach(() => {
    useLauncherStore.setState({
      state: launcherState({ selectedVersionId: "my-pack" }),
      versions: [{ ...version("my-pack", true), name: "My Pack" }, release("1.21.4")],
    });
  });

  // Each opened from inside a card, as in the play area, beside a top-bar button.
  it.each([
    ["add-profile", <ProfileSelector key="p" />, "[data-add-profile]"],
    ["create-instance", <CreateInstanceDialog key="c" />, "[data-create-instance]"],
    ["delete-confirm", <VersionSelector key="v" />, "[data-delete-instance]"],
  ])("the %s dialog is drawn at the page's root and leaves the rest of the page inert", async (_, node, trigger) => {
    await mount(
      <>
        <button type="button" data-topbar="settings" />
        <section class="kelo-panel">{node}</section>
      </>,
    );
    $(trigger)!.focus();
    await click($(trigger));
    const overlay = $("[data-dialog-overlay]")!;
    expect(overlay.closest(".kelo-panel")).toBeNull();
    expect(overlay.closest("[data-layer]")?.parentElement).toBe(document.body);
    expect(container.hasAttribute("inert")).toBe(true);
    expect(overlay.closest("[inert]")).toBeNull();
    expect($("[role=dialog]")!.contains(document.activeElement)).toBe(true);

    await act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    await settle();
    expect($("[role=dialog]")).toBeNull();
    expect($("[data-layer]")).toBeNull();
    expect(container.hasAttribute("inert")).toBe(false);
    expect(document.activeElement).toBe($(trigger));
  });

  it("keeps a list opened in a dialog inside the dialog's layer", async () => {
    useLauncherStore.setState({ versions: [release("1.21.4"), release("1.20.1")] });
    await mount(<CreateInstanceDialog />);
    await click($("[data-create-instance]"));
    await click($("[data-select=loader] [role=combobox]"));
    const list = $("[data-popover]")!;
    expect(list.closest("[data-layer]")).toBe($("[data-dialog-overlay]")!.parentElement);
    expect(list.closest("[inert]")).toBeNull();
  });
});

describe("event code field", () => {
  const field = () => $<HTMLInputElement>("[data-event-code]")!;
  async function key(name: string) {
    const target = document.activeElement as HTMLElement;
    await act(() => {
      target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
      if (name === "Enter") (target as HTMLInputElement).form?.requestSubmit();
    });
    await settle();
  }

  it("keeps the keyboard through refusals: after Enter, Backspace removes a digit", async () => {
    await mount(<SideColumn />);
    const input = field();
    input.focus();
    for (const digit of "12345678") await key(digit);
    expect(input.value).toBe("12345678");

    await key("Enter");
    expect(field()).toBe(input);
    expect(document.activeElement).toBe(input);
    expect(input.classList.contains("event-refused")).toBe(true);
    await key("Enter");
    expect([document.activeElement === input, input.classList.contains("event-refused")]).toEqual([true, true]);

    await key("Backspace");
    expect(field()).toBe(input);
    expect(input.value).toBe("1234567-");
    expect(input.classList.contains("event-refused")).toBe(false);
    await key("8");
    expect([document.activeElement === input, input.value]).toEqual([true, "12345678"]);
  });
});
