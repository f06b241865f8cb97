import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeTransport } from "../../bridge/fakeTransport";
import type { ContentEntry } from "../../bridge/records";
import { useApiStatusStore } from "../../stores/apiStatusStore";
import { useLauncherStore } from "../../stores/launcherStore";
import { launcherState, version } from "../../stores/testFixtures";
import { type Mounted, mountView, settle } from "../testing/renderView";
import { ContentView } from "./ContentView";
import { useContentStore } from "./contentStore";

const initialLauncher = useLauncherStore.getState();
const initialStatus = useApiStatusStore.getState();
let view: Mounted;

const hit = (id: string, patch: Record<string, unknown> = {}) => ({
  id,
  provider: "modrinth",
  slug: id,
  name: `Project ${id}`,
  author: "alex",
  description: "d",
  icon_url: "",
  categories: ["utility"],
  downloads: 1234,
  follows: 5,
  ...patch,
});

const entry = (projectId: string, fileName: string): ContentEntry => ({
  file_name: fileName,
  installed_at: 1,
  kind: "mod",
  name: projectId,
  project_id: projectId,
  provider: "modrinth",
  sha1: "",
  size: 1,
  version_id: "v1",
  version_number: "1.0",
});

function backEnd(instances: string[] = ["fabric-a"]) {
  useLauncherStore.setState({
    ...initialLauncher,
    state: launcherState({ selectedVersionId: instances[0] ?? null }),
    versions: [version("1.21.1"), ...instances.map((id) => version(id, true))],
  });
  const installed: ContentEntry[] = [];
  return new FakeTransport()
    .answer("get_launcher_config", { features: { curseforge: true } })
    .answer("get_instance_metadata", { id: "fabric-a", game_version: "1.21.1", loader: "fabric", loader_version: "" })
    .on("list_installed_content", () => [...installed])
    .on("content_search", () => ({ hits: [hit("sodium"), hit("lithium")] }))
    .answer("content_project", { name: "Sodium", body: "x".repeat(701), followers: 2_500_000 })
    .on("install_content", (args) => {
      installed.push(entry(String(args.projectId), `${String(args.projectId)}.jar`));
      return { ok: true };
    })
    .on("remove_installed_content", (args) => {
      installed.splice(
        installed.findIndex((e) => e.file_name === args.fileName),
        1,
      );
      return null;
    })
    .answer("install_modpack", "pack-1")
    .answer("get_versions", [version("pack-1", true)])
    .answer("select_version", null)
    .answer("get_launcher_state", launcherState())
    .answer("plugin:opener|open_url", null);
}

const searches = (fake: FakeTransport) => fake.calls.filter((c) => c.command === "content_search");

beforeEach(() => {
  useApiStatusStore.setState({ ...initialStatus, available: true });
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  await view?.unmount();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("content browser", () => {
  it("opens with one search, for the target's game version and loader", async () => {
    const fake = backEnd();
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    await new Promise((r) => setTimeout(r, 400));
    await settle();
    expect(searches(fake)).toHaveLength(1);
    expect(searches(fake)[0]?.args).toMatchObject({
      kind: "mod",
      gameVersion: "1.21.1",
      loader: "fabric",
      limit: 50,
      offset: 0,
    });
    expect(view.find("[data-target]").textContent).toBe("fabric-a · Minecraft 1.21.1 · fabric");
    expect(view.findAll("[data-hit]")).toHaveLength(2);
    expect(view.find("[data-hit=sodium] [data-downloads]").textContent).toBe("1.2K");
  });

  it.each([
    ["no installed instance", [] as string[], null],
    ["a target whose metadata cannot be read", ["fabric-a"], "unreadable"],
  ])("with %s opens with one search without game version and loader", async (_, instances, failure) => {
    const fake = backEnd(instances);
    if (failure) fake.fail("get_instance_metadata", failure);
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    await new Promise((r) => setTimeout(r, 400));
    await settle();
    expect(searches(fake).map((c) => [c.args.gameVersion, c.args.loader])).toEqual([["", ""]]);
  });

  it("drops a search still waiting out its delay when a project is opened", async () => {
    const fake = backEnd();
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    await new Promise((r) => setTimeout(r, 400));
    await settle();
    vi.useFakeTimers();
    const before = searches(fake).length;
    await act(() => useContentStore.getState().choose({ query: "sod" }));
    await act(() => {
      vi.advanceTimersByTime(100);
    });
    await act(() => useContentStore.getState().openProject(useContentStore.getState().hits[0]!));
    await act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(searches(fake).length).toBe(before);
    expect(useContentStore.getState().project?.id).toBe("sodium");
  });

  it("makes one search 350 ms after five quick keystrokes", async () => {
    const fake = backEnd();
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    await new Promise((r) => setTimeout(r, 400));
    await settle();
    vi.useFakeTimers();
    const before = searches(fake).length;
    for (const query of ["s", "so", "sod", "sodi", "sodiu"]) {
      await act(() => useContentStore.getState().choose({ query }));
      await act(() => {
        vi.advanceTimersByTime(100);
      });
    }
    expect(searches(fake).length).toBe(before);
    await act(() => {
      vi.advanceTimersByTime(249);
    });
    expect(searches(fake).length).toBe(before);
    await act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(searches(fake).length).toBe(before + 1);
    expect(searches(fake).at(-1)?.args.query).toBe("sodiu");
  });

  it("never lets a slow earlier answer replace the current query's hits", async () => {
    const fake = backEnd();
    const pending = new Map<string, (v: unknown) => void>();
    fake.on("content_search", (args) => new Promise((resolve) => pending.set(String(args.query), resolve)));
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    const store = useContentStore.getState();
    store.choose({ query: "slow" });
    const first = store.search();
    store.choose({ query: "fast" });
    const second = store.search();
    pending.get("fast")?.({ hits: [hit("fast-hit")] });
    await second;
    const slow = pending.get("slow");
    slow?.({ hits: [hit("slow-hit")] });
    await first;
    await settle();
    expect(useContentStore.getState().hits.map((h) => h.id)).toEqual(["fast-hit"]);
    expect(useContentStore.getState().searching).toBe(false);
  });

  it("installs a mod into the target, shows it installed, and removes it", async () => {
    const fake = backEnd();
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    await view.click("[data-hit=sodium] [data-install]");
    expect(fake.calls.find((c) => c.command === "install_content")?.args).toEqual({
      instanceId: "fabric-a",
      provider: "modrinth",
      projectId: "sodium",
      versionId: null,
      kind: "mod",
    });
    expect(view.find("[data-hit=sodium] [data-install]").textContent).toContain("Installed");
    expect(view.find<HTMLButtonElement>("[data-hit=sodium] [data-install]").disabled).toBe(true);
    expect(view.findAll("[data-project]")).toHaveLength(0);
    await view.click('[data-segment="installed"]');
    expect(view.find('[data-segment="installed"]').textContent).toBe("Instalados (1)");
    await view.click("[data-installed='sodium.jar'] [data-remove]");
    expect(fake.calls.find((c) => c.command === "remove_installed_content")?.args).toEqual({
      instanceId: "fabric-a",
      kind: "mod",
      fileName: "sodium.jar",
    });
    expect(view.container.textContent).toContain("No content installed in this instance.");
  });

  it("installs a modpack as a new instance, selects it and leaves", async () => {
    const fake = backEnd();
    const onBack = vi.fn();
    view = await mountView(<ContentView onBack={onBack} />, fake);
    await act(() => useContentStore.getState().choose({ kind: "modpack" }));
    await settle();
    await view.click("[data-hit=sodium] [data-install]");
    expect(fake.calls.find((c) => c.command === "install_modpack")?.args).toEqual({
      provider: "modrinth",
      projectId: "sodium",
      versionId: null,
    });
    expect(fake.commands().filter((c) => c === "get_versions" || c === "select_version")).toEqual([
      "get_versions",
      "select_version",
    ]);
    expect(onBack).toHaveBeenCalledOnce();
  });

  it("disables every install without an installed instance, modpacks too", async () => {
    const fake = backEnd([]);
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    expect(view.find("[data-target]").textContent).toBe("No local instance");
    expect(view.findAll<HTMLButtonElement>("[data-install]").every((b) => b.disabled)).toBe(true);
    await act(() => useContentStore.getState().choose({ kind: "modpack" }));
    await settle();
    expect(view.findAll<HTMLButtonElement>("[data-install]").every((b) => b.disabled)).toBe(true);
  });

  it("opens a project with its details and the body cut at 700 characters", async () => {
    const fake = backEnd();
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    await view.click("[data-hit=sodium]");
    expect(view.find("[data-project] h2").textContent).toBe("Sodium");
    expect(view.find("[data-project-body]").textContent).toBe(`${"x".repeat(700)}…`);
    expect(view.find("[data-project]").textContent).toContain("2.5M seguidores");
    await view.click("[data-open-provider]");
    expect(fake.calls.find((c) => c.command === "plugin:opener|open_url")?.args).toEqual({
      url: "https://modrinth.com/mod/sodium",
    });
    const before = searches(fake).length;
    await view.click("[data-back-to-results]");
    expect(view.findAll("[data-hit]")).toHaveLength(2);
    expect(searches(fake).length).toBe(before);
  });

  it("shows a failed search in the red box and clears the hits", async () => {
    const fake = backEnd();
    fake.fail("content_search", "Error del servidor: 502");
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    expect(view.find("[data-content-error]").textContent).toBe("Error del servidor: 502");
    expect(view.findAll("[data-hit]")).toHaveLength(0);
  });

  it("keeps CurseForge off when the configuration lacks it or fails", async () => {
    for (const answer of [{ features: {} }, null]) {
      const fake = backEnd();
      if (answer) fake.answer("get_launcher_config", answer);
      else fake.fail("get_launcher_config", "offline");
      view = await mountView(<ContentView onBack={() => {}} />, fake);
      expect(view.find<HTMLOptionElement>('[data-select="provider"] option[value="curseforge"]').disabled).toBe(true);
      await view.unmount();
    }
    view = undefined as unknown as Mounted;
  });

  it("calls nothing while the service is unavailable", async () => {
    useApiStatusStore.setState({ available: false });
    const fake = backEnd();
    view = await mountView(<ContentView onBack={() => {}} />, fake);
    expect(searches(fake)).toHaveLength(0);
    expect(view.find("[data-offline]").textContent).toContain("Offline mode");
    expect(view.find("[data-search-submit]").textContent).toBe("Unavailable");
  });
});
