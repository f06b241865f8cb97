import { describe, expect, it } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { describeActions, p1, p2, p3, stored, type ActionCase } from "./launcher/actionTable";
import { useLauncherStore } from "./launcherStore";
import { launcherState, profile, version } from "./testFixtures";

const initial = useLauncherStore.getState();
const changed = launcherState({ theme: "LIGHT", selectedProfileId: "p1", selectedVersionId: "1.20.1" });

const cases: ActionCase[] = [
  {
    action: "fetchState",
    run: (s) => s.fetchState(),
    answers: { get_launcher_state: changed },
    failing: "get_launcher_state",
    calls: [["get_launcher_state", {}]],
    after: { state: changed },
    callsOnFailure: [["get_launcher_state", {}]],
    afterFailure: { state: stored, lastError: "" },
  },
  {
    action: "updateState",
    run: (s) => s.updateState(changed),
    answers: { update_launcher_state: null, get_launcher_state: stored },
    failing: "update_launcher_state",
    calls: [["update_launcher_state", { newState: changed }]],
    after: { state: changed, lastError: "" },
    callsOnFailure: [
      ["update_launcher_state", { newState: changed }],
      ["get_launcher_state", {}],
    ],
    afterFailure: { state: stored, lastError: "boom" },
  },
  {
    action: "fetchProfiles",
    run: (s) => s.fetchProfiles(),
    answers: { get_profiles: [p3] },
    failing: "get_profiles",
    calls: [["get_profiles", {}]],
    after: { profiles: [p3] },
    callsOnFailure: [["get_profiles", {}]],
    afterFailure: { profiles: [p1, p2], lastError: "boom" },
  },
  {
    action: "addOfflineProfile of a new name",
    run: (s) => s.addOfflineProfile("Herobrine"),
    answers: { add_offline_profile: [p1, p2, p3], select_profile: null },
    failing: "add_offline_profile",
    calls: [
      ["add_offline_profile", { username: "Herobrine" }],
      ["select_profile", { id: "p3" }],
    ],
    after: { profiles: [p1, p2, p3], state: { ...stored, selectedProfileId: "p3" } },
    result: null,
    callsOnFailure: [["add_offline_profile", { username: "Herobrine" }]],
    afterFailure: { profiles: [p1, p2], state: stored },
    resultOnFailure: "boom",
  },
  {
    action: "addOfflineProfile beside a Microsoft profile of the same name",
    run: (s) => s.addOfflineProfile("Herobrine"),
    answers: { add_offline_profile: [profile("m3", "Herobrine", true), p1, p3], select_profile: null },
    failing: "add_offline_profile",
    calls: [
      ["add_offline_profile", { username: "Herobrine" }],
      ["select_profile", { id: "p3" }],
    ],
    after: { state: { ...stored, selectedProfileId: "p3" } },
    callsOnFailure: [["add_offline_profile", { username: "Herobrine" }]],
    afterFailure: { profiles: [p1, p2], state: stored },
  },
  {
    action: "addOfflineProfile of an existing name",
    run: (s) => s.addOfflineProfile("Alex"),
    answers: { add_offline_profile: [p1, p2], select_profile: null },
    failing: "select_profile",
    calls: [
      ["add_offline_profile", { username: "Alex" }],
      ["select_profile", { id: "p2" }],
    ],
    after: { state: { ...stored, selectedProfileId: "p2" } },
    callsOnFailure: [
      ["add_offline_profile", { username: "Alex" }],
      ["select_profile", { id: "p2" }],
      ["get_launcher_state", {}],
    ],
    afterFailure: { state: stored, lastError: "boom" },
  },
  {
    action: "selectProfile",
    run: (s) => s.selectProfile("p2"),
    answers: { select_profile: null, get_launcher_state: stored },
    failing: "select_profile",
    calls: [["select_profile", { id: "p2" }]],
    after: { state: { ...stored, selectedProfileId: "p2" } },
    callsOnFailure: [
      ["select_profile", { id: "p2" }],
      ["get_launcher_state", {}],
    ],
    afterFailure: { state: stored, lastError: "boom" },
  },
  {
    action: "removeProfile of the selected profile",
    run: (s) => s.removeProfile("p1"),
    answers: { remove_profile: [p2] },
    failing: "remove_profile",
    calls: [["remove_profile", { id: "p1" }]],
    after: { profiles: [p2], state: { ...stored, selectedProfileId: null } },
    callsOnFailure: [["remove_profile", { id: "p1" }]],
    afterFailure: { profiles: [p1, p2], state: stored, lastError: "boom" },
  },
  {
    action: "removeProfile of another profile",
    run: (s) => s.removeProfile("p2"),
    answers: { remove_profile: [p1] },
    failing: "remove_profile",
    calls: [["remove_profile", { id: "p2" }]],
    after: { profiles: [p1], state: stored },
    callsOnFailure: [["remove_profile", { id: "p2" }]],
    afterFailure: { profiles: [p1, p2], state: stored, lastError: "boom" },
  },
  {
    action: "fetchVersions",
    run: (s) => s.fetchVersions(),
    answers: { get_versions: [version("1.21.1")] },
    failing: "get_versions",
    calls: [["get_versions", {}]],
    after: { versions: [version("1.21.1")] },
    callsOnFailure: [["get_versions", {}]],
    afterFailure: { versions: [version("1.20.1", true)], lastError: "boom" },
  },
  {
    action: "selectVersion",
    run: (s) => s.selectVersion("1.21.1"),
    answers: { select_version: null, get_launcher_state: stored },
    failing: "select_version",
    calls: [["select_version", { id: "1.21.1" }]],
    after: { state: { ...stored, selectedVersionId: "1.21.1" } },
    callsOnFailure: [
      ["select_version", { id: "1.21.1" }],
      ["get_launcher_state", {}],
    ],
    afterFailure: { state: stored, lastError: "boom" },
  },
  {
    action: "openVersionFolder",
    run: (s) => s.openVersionFolder("1.20.1"),
    answers: { open_version_folder: null },
    failing: "open_version_folder",
    calls: [["open_version_folder", { versionId: "1.20.1" }]],
    after: { state: stored },
    callsOnFailure: [["open_version_folder", { versionId: "1.20.1" }]],
    afterFailure: { state: stored, lastError: "" },
  },
  {
    action: "deleteInstance of the selected version",
    run: (s) => s.deleteInstance("1.20.1"),
    answers: { delete_instance: null, get_versions: [version("1.21.1")] },
    failing: "delete_instance",
    calls: [
      ["delete_instance", { versionId: "1.20.1" }],
      ["get_versions", {}],
    ],
    after: { versions: [version("1.21.1")], state: { ...stored, selectedVersionId: null } },
    callsOnFailure: [
      ["delete_instance", { versionId: "1.20.1" }],
      ["get_versions", {}],
    ],
    afterFailure: { versions: [version("1.21.1")], state: { ...stored, selectedVersionId: null } },
  },
  {
    action: "refreshProfileSkin",
    run: (s) => s.refreshProfileSkin("p1"),
    answers: { refresh_profile_skin: p1, get_profiles: [p1] },
    failing: "refresh_profile_skin",
    calls: [
      ["refresh_profile_skin", { profileId: "p1" }],
      ["get_profiles", {}],
    ],
    after: { profiles: [p1] },
    callsOnFailure: [
      ["refresh_profile_skin", { profileId: "p1" }],
      ["get_profiles", {}],
    ],
    afterFailure: { profiles: [p1] },
  },
  {
    action: "refreshProfileToken",
    run: (s) => s.refreshProfileToken("p1"),
    answers: { refresh_profile_token: p1, get_profiles: [p1] },
    failing: "refresh_profile_token",
    calls: [
      ["refresh_profile_token", { profileId: "p1" }],
      ["get_profiles", {}],
    ],
    after: { profiles: [p1] },
    callsOnFailure: [
      ["refresh_profile_token", { profileId: "p1" }],
      ["get_profiles", {}],
    ],
    afterFailure: { profiles: [p1] },
  },
];

describeActions("useLauncherStore actions", cases);

describe("useLauncherStore", () => {
  const notice =
    "Algunos perfiles no se pueden leer ahora: el llavero del sistema no responde. Se conservan y volverán cuando su clave esté disponible.";

  it("shows the list read's notice of profiles that cannot be read now, with the profiles it read", async () => {
    const fake = new FakeTransport().on("get_profiles", () => {
      fake.emit("profiles-unreadable", notice);
      return [p2];
    });
    connectTransport(fake);
    useLauncherStore.setState({ ...initial });
    await useLauncherStore.getState().fetchProfiles();
    await useLauncherStore.getState().fetchProfiles();
    expect(useLauncherStore.getState()).toMatchObject({ profiles: [p2], unreadableProfiles: notice, lastError: "" });
    expect(fake.listenerCount("profiles-unreadable")).toBe(1);
    useLauncherStore.getState().dismissUnreadableProfiles();
    expect(useLauncherStore.getState().unreadableProfiles).toBeNull();
  });

  it("shows the notice of a store that cannot be opened, and dismisses it", async () => {
    const reason = "No se pudo leer el archivo de perfiles: no se puede leer profiles.json (permiso denegado)";
    const fake = new FakeTransport().on("get_profiles", () => {
      fake.emit("profiles-unopenable", reason);
      return [];
    });
    connectTransport(fake);
    useLauncherStore.setState({ ...initial });
    await useLauncherStore.getState().fetchProfiles();
    await useLauncherStore.getState().fetchProfiles();
    expect(useLauncherStore.getState()).toMatchObject({ profiles: [], unopenableProfiles: reason, lastError: "" });
    expect(fake.listenerCount("profiles-unopenable")).toBe(1);
    useLauncherStore.getState().dismissUnreadableProfiles();
    expect(useLauncherStore.getState().unopenableProfiles).toBeNull();
  });

  it("listens again on the next list read when a listen failed", async () => {
    class RefusingOnce extends FakeTransport {
      refusals = 1;
      override async subscribe(...args: Parameters<FakeTransport["subscribe"]>) {
        if (this.refusals-- > 0) throw "the shell refused the listener";
        return super.subscribe(...args);
      }
    }
    const fake = new RefusingOnce().answer("get_profiles", [p2]);
    connectTransport(fake);
    useLauncherStore.setState({ ...initial });
    await useLauncherStore.getState().fetchProfiles();
    expect(fake.listenerCount("profiles-unreadable")).toBe(0);
    await useLauncherStore.getState().fetchProfiles();
    expect(fake.listenerCount("profiles-unreadable")).toBe(1);
    fake.emit("profiles-unreadable", notice);
    expect(useLauncherStore.getState().unreadableProfiles).toBe(notice);
  });

  it("discards the profiles that cannot be read, and keeps the notice when that fails", async () => {
    const fake = new FakeTransport().fail("discard_unreadable_profiles", "No se pudo descartar");
    connectTransport(fake);
    useLauncherStore.setState({ ...initial, profiles: [p1, p2], unreadableProfiles: notice });
    await useLauncherStore.getState().discardUnreadableProfiles();
    expect(useLauncherStore.getState()).toMatchObject({
      profiles: [p1, p2],
      unreadableProfiles: notice,
      lastError: "No se pudo descartar",
    });
    fake.answer("discard_unreadable_profiles", [p2]);
    await useLauncherStore.getState().discardUnreadableProfiles();
    expect(useLauncherStore.getState()).toMatchObject({ profiles: [p2], unreadableProfiles: null });
    expect(fake.commands()).toEqual(["discard_unreadable_profiles", "discard_unreadable_profiles"]);
  });

  it("has eighteen actions", () => {
    const actions = Object.entries(initial).filter(
      ([key, value]) => typeof value === "function" && key !== "clearError",
    );
    expect(actions.map(([key]) => key).sort()).toEqual(
      [
        "fetchState",
        "updateState",
        "fetchProfiles",
        "dismissUnreadableProfiles",
        "discardUnreadableProfiles",
        "addOfflineProfile",
        "selectProfile",
        "removeProfile",
        "fetchVersions",
        "selectVersion",
        "openVersionFolder",
        "deleteInstance",
        "fetchWardrobe",
        "refreshProfileSkin",
        "refreshProfileToken",
        "applySkin",
        "getAccountCapes",
        "setActiveCape",
      ].sort(),
    );
  });
});
