// The notice of profiles that cannot be read now: dismissed, it goes; discarding asks first,
// says that the accounts are lost, and only then calls the back end.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { setLocale } from "../i18n";
import { useLauncherStore } from "../stores/launcherStore";
import { profile } from "../stores/testFixtures";
import { ProfilesNotice } from "./ProfilesNotice";

const initial = useLauncherStore.getState();
const notice = "Algunos perfiles no se pueden leer ahora: el llavero del sistema está bloqueado.";
let container: HTMLDivElement;
let fake: FakeTransport;
const $ = <E extends Element = HTMLElement>(selector: string) => document.querySelector<E>(selector);
// Clicks, then lets the calls it started answer.
async function click(element: Element | null) {
  await act(() => (element as HTMLElement).click());
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

beforeEach(async () => {
  fake = new FakeTransport();
  connectTransport(fake);
  useLauncherStore.setState({ ...initial, profiles: [profile("p1", "Alex")], unreadableProfiles: notice });
  container = document.createElement("div");
  document.body.append(container);
  await act(() => render(<ProfilesNotice />, container));
});

afterEach(async () => {
  await act(() => render(null, container));
  container.remove();
  await setLocale("en");
});

describe("ProfilesNotice", () => {
  it("shows the back end's text and goes when dismissed, without a call", async () => {
    expect($("[data-profiles-notice]")?.textContent).toContain(notice);
    await click($("[data-profiles-notice] button[aria-label=Close]"));
    expect($("[data-profiles-notice]")).toBeNull();
    expect(fake.commands()).toEqual([]);
  });

  it("says that the accounts are lost before it discards them", async () => {
    fake.answer("discard_unreadable_profiles", [profile("p1", "Alex")]);
    await click($("[data-discard]"));
    expect($("[role=dialog]")?.textContent).toContain("The accounts in the kept copies are lost for good");
    expect(fake.commands()).toEqual([]);
    await click($("[role=dialog] [data-confirm]"));
    expect(fake.commands()).toEqual(["discard_unreadable_profiles"]);
    expect($("[data-profiles-notice]")).toBeNull();
    expect($("[role=dialog]")).toBeNull();
  });

  it("tells of a store that cannot be opened in the page's language, with the reason and nothing to discard", async () => {
    const reason =
      "No se pudo leer el archivo de perfiles: profiles.json es una tubería con nombre (FIFO), no un archivo";
    await setLocale("de");
    await act(() => useLauncherStore.setState({ unreadableProfiles: null, unopenableProfiles: reason }));
    const shown = $("[data-profiles-notice=unopenable]");
    expect(shown?.textContent).toContain("Die Profilliste lässt sich nicht öffnen");
    expect(shown?.textContent).toContain(reason);
    expect($("[data-discard]")).toBeNull();
    await click($("[data-profiles-notice] button[aria-label]"));
    expect($("[data-profiles-notice]")).toBeNull();
    expect(fake.commands()).toEqual([]);
  });

  it("cancelled, discards nothing and keeps the notice", async () => {
    await click($("[data-discard]"));
    await click([...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent === "Cancel")!);
    expect(fake.commands()).toEqual([]);
    expect($("[data-profiles-notice]")).not.toBeNull();
  });
});
