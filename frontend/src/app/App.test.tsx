import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeAll, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { setLocale } from "../i18n";
import { LOCALES, loadTable } from "../i18n/tables";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { useAuthStore } from "../stores/authStore";
import { useLauncherStore } from "../stores/launcherStore";
import { launcherState, profile } from "../stores/testFixtures";
import type { LauncherState } from "../bridge/records";
import { App } from "./App";

const initial = {
  launcher: useLauncherStore.getState(),
  auth: useAuthStore.getState(),
  status: useApiStatusStore.getState(),
};

// A colour-scheme preference the test can flip; motion is always reduced here.
function stubMedia(dark: boolean) {
  const listeners = new Set<(e: MediaQueryListEvent) => void>();
  const scheme = {
    matches: dark,
    addEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.delete(l),
  };
  vi.stubGlobal("matchMedia", (query: string) =>
    query.includes("color-scheme") ? scheme : { matches: true, addEventListener() {}, removeEventListener() {} },
  );
  return (next: boolean) => {
    scheme.matches = next;
    for (const l of [...listeners]) l({ matches: next } as MediaQueryListEvent);
  };
}

async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}

let container: HTMLDivElement;
let fake: FakeTransport;

function backEnd(state: LauncherState) {
  fake = new FakeTransport()
    .answer("get_launcher_state", state)
    .answer("get_profiles", [profile("p1", "Steve")])
    .answer("get_versions", [])
    .answer("kelo_get_user", null)
    .answer("refresh_profile_token", null)
    .answer("refresh_profile_skin", null)
    .answer("update_launcher_state", null)
    .answer("plugin:webview|set_webview_zoom", null)
    .answer("plugin:window|set_decorations", null)
    .answer("plugin:window|minimize", null)
    .answer("plugin:window|toggle_maximize", null)
    .answer("plugin:window|close", null)
    .answer("plugin:window|start_dragging", null)
    .answer("plugin:window|internal_toggle_maximize", null)
    .answer("plugin:updater|check", null)
    .answer("plugin:account-link|get_token", null);
  connectTransport(fake);
  return fake;
}

async function mount() {
  await act(() => render(<App />, container));
  await settle();
}

const button = (name: string) => container.querySelector<HTMLButtonElement>(`[data-topbar=${name}]`)!;
const shownView = () => container.querySelector("[data-shown-view]")!.getAttribute("data-shown-view");
const root = document.documentElement;

describe("App", () => {
  // Views and translation tables load on first use; loaded once here, they show within the
  // settle steps.
  beforeAll(async () => {
    await Promise.all([
      ...LOCALES.map(loadTable),
      import("../views/content/ContentView"),
      import("../views/screenshots/ScreenshotsView"),
      import("../views/skins/SkinsView"),
      import("../views/settings/SettingsView"),
    ]);
  });

  beforeEach(() => {
    useLauncherStore.setState(initial.launcher);
    useAuthStore.setState(initial.auth);
    useApiStatusStore.setState(initial.status);
    vi.stubGlobal("fetch", async () => new Response("{}", { status: 200 }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    container = document.createElement("div");
    document.body.append(container);
    root.removeAttribute("data-theme");
    root.className = "dark";
    root.style.removeProperty("zoom");
  });

  afterEach(async () => {
    await act(() => render(null, container));
    container.remove();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    setLocale("en");
  });

  it("starts with the auth user, the settings, the profiles and the versions", async () => {
    stubMedia(true);
    backEnd(launcherState());
    await mount();
    const commands = fake.commands();
    expect(commands).toEqual(expect.arrayContaining(["kelo_get_user", "plugin:webview|set_webview_zoom"]));
    // Each read once; the profiles' read waits for its notice's listener, so the order may vary.
    expect(commands.filter((c) => c.startsWith("get_")).sort()).toEqual([
      "get_launcher_state",
      "get_profiles",
      "get_versions",
    ]);
    expect(fake.listenerCount("kelo-auth-changed")).toBe(1);
    expect(useApiStatusStore.getState().checked).toBe(true);
  });

  it("toggles views from the top bar", async () => {
    stubMedia(true);
    backEnd(launcherState());
    await mount();
    const steps: Array<[string, string]> = [
      ["settings", "settings"],
      ["settings", "dashboard"],
      ["settings", "settings"],
      ["skins", "skins"],
      ["content", "content"],
      ["screenshots", "screenshots"],
      ["screenshots", "dashboard"],
    ];
    for (const [press, expected] of steps) {
      await act(() => button(press).click());
      await settle();
      expect(shownView(), `after ${press}`).toBe(expected);
      for (const name of ["screenshots", "skins", "content", "settings"]) {
        expect(button(name).getAttribute("aria-pressed")).toBe(String(name === expected));
      }
    }
  });

  it.each([
    [null, ["screenshots", "skins", "content", "settings", "account"]],
    ["true", []],
  ])("with the welcome flag %s, makes %j of the top bar inert", async (flag, inert) => {
    const before = localStorage.getItem("hasCompletedOnboarding");
    onTestFinished(() => {
      if (before === null) localStorage.removeItem("hasCompletedOnboarding");
      else localStorage.setItem("hasCompletedOnboarding", before);
    });
    if (flag === null) localStorage.removeItem("hasCompletedOnboarding");
    else localStorage.setItem("hasCompletedOnboarding", flag);
    stubMedia(true);
    backEnd(launcherState());
    await mount();
    const names = ["screenshots", "skins", "content", "settings", "account", "minimize", "maximize", "close"];
    expect(names.filter((name) => button(name).closest("[inert]"))).toEqual(inert);
  });

  it("shows the account dialog while the account button is pressed", async () => {
    stubMedia(true);
    backEnd(launcherState());
    await mount();
    const pressed = () => button("account").getAttribute("aria-pressed");
    // Drawn at the page's root, outside the interface's own element.
    const dialog = () => document.querySelector<HTMLElement>("[role=dialog]");
    const closers: Array<[string, () => void]> = [
      ["Escape", () => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))],
      ["the account button again", () => button("account").click()],
      ["the close button", () => dialog()!.querySelector<HTMLButtonElement>("[data-dialog-close]")!.click()],
      ["a press outside the dialog", () => (dialog()!.parentElement as HTMLElement).click()],
    ];
    for (const [how, close] of closers) {
      await act(() => button("account").click());
      expect(pressed(), `open before ${how}`).toBe("true");
      expect(dialog()?.textContent, `open before ${how}`).toContain("Account");
      await act(() => dialog()!.click());
      expect(pressed(), `a press inside before ${how}`).toBe("true");
      await act(() => close());
      expect(pressed(), `closed by ${how}`).toBe("false");
      expect(dialog(), `closed by ${how}`).toBeNull();
    }
  });

  it.each([
    { theme: "DARK", dark: false, before: "dark", after: "dark" },
    { theme: "LIGHT", dark: true, before: "light", after: "light" },
    { theme: "OLED", dark: true, before: "oled", after: "oled" },
    { theme: "SYSTEM", dark: true, before: "dark", after: "light" },
    { theme: "SYSTEM", dark: false, before: "light", after: "dark" },
  ] as const)("theme $theme follows the system preference change", async ({ theme, dark, before, after }) => {
    const flip = stubMedia(dark);
    backEnd(launcherState({ theme }));
    await mount();
    expect(root.dataset.theme).toBe(before);
    await act(() => flip(!dark));
    expect(root.dataset.theme).toBe(after);
  });

  it("is dark before the settings arrive", async () => {
    stubMedia(false);
    backEnd(launcherState({ theme: "LIGHT" })).on("get_launcher_state", () => new Promise(() => {}));
    await mount();
    expect(root.dataset.theme).toBe("dark");
    expect(container.querySelector("[data-view=dashboard]")).toBeNull();
  });

  it.each([
    { language: "SPANISH", close: "Cerrar", lang: "es" },
    { language: "JAPANESE", close: "閉じる", lang: "ja" },
    { language: "KLINGON", close: "Close", lang: "en" },
  ])("language $language", async ({ language, close, lang }) => {
    stubMedia(true);
    backEnd(launcherState({ language: language as LauncherState["language"] }));
    await mount();
    expect(button("close").getAttribute("aria-label")).toBe(close);
    expect(root.lang).toBe(lang);
  });

  it("switches every text when the language changes, without a reload", async () => {
    stubMedia(true);
    backEnd(launcherState());
    await mount();
    await act(() => button("settings").click());
    await settle();
    expect(container.querySelector("h1")!.textContent).toBe("Settings");
    await act(() => useLauncherStore.getState().updateState(launcherState({ language: "GERMAN" })));
    await settle();
    expect(container.querySelector("h1")!.textContent).toBe("Einstellungen");
    expect(button("minimize").title).toBe("Minimieren");
  });

  it.each([
    {
      settings: { nativeDecorations: true, reduceMotion: true, advancedRendering: false },
      frame: true,
      classes: ["no-advanced-rendering", "reduce-motion"],
    },
    { settings: { nativeDecorations: false, reduceMotion: false, advancedRendering: true }, frame: false, classes: [] },
  ])("applies frame, motion and rendering $settings", async ({ settings, frame, classes }) => {
    stubMedia(true);
    backEnd(launcherState(settings));
    await mount();
    expect(fake.calls.find((c) => c.command === "plugin:window|set_decorations")?.args).toEqual({ value: frame });
    expect([...root.classList].filter((c) => c !== "dark").sort()).toEqual(classes);
  });

  it("falls back to CSS zoom when the web view refuses", async () => {
    stubMedia(true);
    vi.spyOn(window.screen, "width", "get").mockReturnValue(3840);
    backEnd(launcherState()).fail("plugin:webview|set_webview_zoom", "not allowed");
    await mount();
    expect(fake.calls.find((c) => c.command === "plugin:webview|set_webview_zoom")?.args).toEqual({ value: 0.8 });
    expect(root.style.getPropertyValue("zoom")).toBe("0.8");
  });

  it("refreshes the selected profile's token before its skin", async () => {
    stubMedia(true);
    backEnd(launcherState({ selectedProfileId: "p1" }));
    await mount();
    const refreshes = fake.calls.filter((c) => c.command.startsWith("refresh_"));
    expect(refreshes).toEqual([
      { command: "refresh_profile_token", args: { profileId: "p1" } },
      { command: "refresh_profile_skin", args: { profileId: "p1" } },
    ]);
    const order = fake.commands();
    expect(order.indexOf("refresh_profile_skin")).toBeGreaterThan(order.indexOf("refresh_profile_token"));
  });

  it("shows a failed settings change and the stored settings again", async () => {
    stubMedia(true);
    backEnd(launcherState({ theme: "DARK" })).fail("update_launcher_state", "No se pudo guardar: disco lleno");
    await mount();
    await act(() => useLauncherStore.getState().updateState(launcherState({ theme: "LIGHT" })));
    await settle();
    expect(container.querySelector("[role=alert]")!.textContent).toContain("No se pudo guardar: disco lleno");
    expect(root.dataset.theme).toBe("dark");
  });

  it.each([
    { press: () => button("minimize").click(), command: "plugin:window|minimize" },
    { press: () => button("maximize").click(), command: "plugin:window|toggle_maximize" },
    { press: () => button("close").click(), command: "plugin:window|close" },
    { press: () => drag(1), command: "plugin:window|start_dragging" },
    { press: () => drag(2), command: "plugin:window|internal_toggle_maximize" },
  ])("sends $command", async ({ press, command }) => {
    stubMedia(true);
    backEnd(launcherState());
    await mount();
    const before = fake.calls.length;
    await act(() => press());
    await settle();
    expect(fake.calls.slice(before)).toEqual([{ command, args: {} }]);
  });

  it("probes again when the browser goes online and marks the service down when it goes offline", async () => {
    stubMedia(true);
    let probes = 0;
    vi.stubGlobal("fetch", async () => {
      probes++;
      return new Response("{}", { status: 200 });
    });
    backEnd(launcherState());
    await mount();
    expect(probes).toBe(1);
    await act(() => void window.dispatchEvent(new Event("offline")));
    expect(useApiStatusStore.getState()).toMatchObject({ available: false, checked: true });
    expect(probes).toBe(1);
    await act(() => void window.dispatchEvent(new Event("online")));
    await settle();
    expect(probes).toBe(2);
    expect(useApiStatusStore.getState().available).toBe(true);
  });
});

function drag(clicks: number) {
  const strip = container.querySelector("[data-kelo-drag-region]")!;
  strip.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: clicks }));
}
