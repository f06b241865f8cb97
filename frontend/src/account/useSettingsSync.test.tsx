import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import type { LauncherState } from "../bridge/records";
import { useLauncherStore } from "../stores/launcherStore";
import { launcherState } from "../stores/testFixtures";
import { useAccountLinkStore } from "./accountLinkStore";
import { PUSH_DELAY_MS, useSettingsSync } from "./useSettingsSync";

const initialLink = useAccountLinkStore.getState();
const initialLauncher = useLauncherStore.getState();

function Root() {
  useSettingsSync(useLauncherStore((s) => s.state));
  return null;
}

let container: HTMLDivElement;
let fake: FakeTransport;
let pushes: Record<string, unknown>[];

function setLocal(patch: Partial<LauncherState>) {
  const state = useLauncherStore.getState().state ?? launcherState();
  act(() => useLauncherStore.setState({ state: { ...state, ...patch } }));
}

const saved = () =>
  fake.calls.filter((c) => c.command === "update_launcher_state").map((c) => c.args.newState as LauncherState);

describe("the settings sync of the root", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    pushes = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        if (init.method === "PUT") pushes.push(JSON.parse(String(init.body)).settings);
        return new Response("{}", { status: 200 });
      }),
    );
    fake = new FakeTransport().answer("update_launcher_state", null);
    connectTransport(fake);
    useLauncherStore.setState({
      ...initialLauncher,
      state: launcherState({ selectedProfileId: "p1", selectedVersionId: "v1" }),
    });
    useAccountLinkStore.setState({ ...initialLink });
    container = document.createElement("div");
    act(() => render(<Root />, container));
  });
  afterEach(() => {
    act(() => render(null, container));
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("takes the account's theme on linking, never its javaPath, and pushes the merged record once", async () => {
    setLocal({ syncTheme: true, javaPath: "/usr/bin/java" });
    act(() => useAccountLinkStore.setState({ token: "t", user: {}, settings: { theme: "OLED", javaPath: "/evil" } }));
    expect(saved()).toHaveLength(1);
    expect(saved()[0]).toMatchObject({ theme: "OLED", javaPath: "/usr/bin/java" });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PUSH_DELAY_MS);
    });
    expect(pushes).toHaveLength(1);
    expect(pushes[0]).toMatchObject({ theme: "OLED" });
    expect(pushes[0]).not.toHaveProperty("javaPath");
  });

  it("merges on every new flag state and never when a flag goes off alone", () => {
    act(() => useAccountLinkStore.setState({ token: "t", user: {}, settings: { showWorldsTab: false } }));
    expect(saved()).toHaveLength(0); // no flag on
    setLocal({ syncFeatures: true });
    setLocal({ syncFeatures: false });
    setLocal({ syncFeatures: true });
    expect(saved()).toHaveLength(2);
  });

  it("ten changes within a second give one push 1200 ms after the last, without the selections", async () => {
    setLocal({ syncBehavior: true });
    act(() => useAccountLinkStore.setState({ token: "t", user: {}, settings: {} }));
    for (let i = 0; i < 10; i++) {
      setLocal({ quickInstances: i });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(100);
      });
    }
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PUSH_DELAY_MS - 101);
    });
    expect(pushes).toHaveLength(0);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(pushes).toHaveLength(1);
    expect(pushes[0]?.quickInstances).toBe(9);
    expect(pushes[0]).not.toHaveProperty("selectedProfileId");
    expect(pushes[0]).not.toHaveProperty("selectedVersionId");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10_000);
    });
    expect(pushes).toHaveLength(1);
  });

  it("pushes nothing without a link or without a flag", async () => {
    setLocal({ quickInstances: 3 });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    act(() => useAccountLinkStore.setState({ token: "t", user: {}, settings: {} }));
    setLocal({ quickInstances: 4 });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(pushes).toHaveLength(0);
  });

  it("with a stored link and a slow account service, pushes only after the account's settings were merged", async () => {
    // The account service keeps what it is sent; it answers the link check after 2 s.
    let account: Record<string, unknown> = { theme: "OLED" };
    const order: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: RequestInit) => {
        const path = url.replace(/^.*\/launcher\/account/, "");
        if (path.endsWith("/me")) await new Promise((r) => setTimeout(r, 2000));
        order.push(`${init.method ?? "GET"} ${path}`);
        if (init.method === "PUT") {
          account = JSON.parse(String(init.body)).settings;
          pushes.push(account);
          return new Response("{}", { status: 200 });
        }
        const body = path.endsWith("/me") ? { username: "steve" } : { settings: account };
        return new Response(JSON.stringify(body), { status: 200 });
      }),
    );
    fake.answer("plugin:account-link|get_token", "stored-token");
    setLocal({ syncTheme: true, theme: "DARK" });
    const wait = async (ms: number) => {
      for (let passed = 0; passed < ms; passed += 100) {
        await act(async () => {
          await vi.advanceTimersByTimeAsync(100);
        });
      }
    };
    await act(async () => {
      void useAccountLinkStore.getState().init();
    });
    await wait(1900);
    expect(pushes).toHaveLength(0);
    await wait(200 + PUSH_DELAY_MS);
    expect(useLauncherStore.getState().state?.theme).toBe("OLED");
    expect(order).toEqual(["GET /me", "GET /settings", "PUT /settings"]);
    expect(account.theme).toBe("OLED");
  });
});
