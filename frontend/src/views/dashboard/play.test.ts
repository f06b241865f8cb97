// The play area's rules: event code, head pictures, instance ids, version groups and loaders.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { GameVersionEntry } from "../../bridge/records";
import { setSkinImagesUrl } from "../../config";
import { eventCodeAfterKey, eventCodeOfText, eventCodeShown } from "./eventCode";
import { instanceIdOf, isUsableInstanceId } from "./instanceId";
import { headCandidates, isSkinDataAddress, percentEncode } from "../../components/playerHead";
import { entryLabel, loaderFilter, offeredGameVersions, typeLabel, versionGroups } from "./versionGroups";

describe("event code field", () => {
  const type = (keys: string[]) => keys.reduce(eventCodeAfterKey, "");
  it.each([
    [["1", "2", "3"], "123", "123-----"],
    [["a", "1", "x", "2", " "], "12", "12------"],
    [["1", "2", "3", "4", "5", "6", "7", "8", "9"], "12345678", "12345678"],
    [["1", "2", "Backspace"], "1", "1-------"],
    [["Backspace", "Backspace", "4"], "4", "4-------"],
    [["1", "-", "Shift", "2"], "12", "12------"],
  ])("keys %j keep %s and show %s", (keys, digits, shown) => {
    expect(type(keys)).toBe(digits);
    expect(eventCodeShown(type(keys))).toBe(shown);
  });

  it.each([
    ["12 34-56ab", "123456"],
    ["1234567890", "12345678"],
    ["", ""],
  ])("typed or pasted %j keeps %j", (text, digits) => {
    expect(eventCodeOfText(text)).toBe(digits);
  });
});

describe("player head", () => {
  const skins = "http://127.0.0.1:4041/skins";
  const avatars = "https://crafatar.com";
  beforeEach(() => setSkinImagesUrl(skins));
  afterEach(() => setSkinImagesUrl(""));
  it.each([
    [
      "a Microsoft profile with an id",
      { name: "Steve", id: "abc-123", microsoft: true },
      [`${skins}/avatar/abc-123/32`, `${avatars}/avatars/abc-123?overlay&size=32`, `${skins}/avatar/Steve/32`],
    ],
    [
      "a Microsoft profile without an id",
      { name: "Steve", id: "", microsoft: true, size: 64 },
      [`${skins}/avatar/Steve/64`, `${avatars}/avatars/Steve?overlay&size=64`],
    ],
    [
      "an offline profile, the name percent-encoded",
      { name: "Señor Ñu!", id: "x", microsoft: false },
      [`${skins}/avatar/Se%C3%B1or%20%C3%91u%21/32`, `${avatars}/avatars/Se%C3%B1or%20%C3%91u%21?overlay&size=32`],
    ],
  ])("%s", (_, source, expected) => {
    expect(headCandidates(source)).toEqual(expected);
  });

  it.each([
    ["a-z_A.Z~0", "a-z_A.Z~0"],
    ["it's (a) *", "it%27s%20%28a%29%20%2A"],
    ["é", "%C3%A9"],
    ["", ""],
  ])("percentEncode(%j) is %j", (text, encoded) => {
    expect(percentEncode(text)).toBe(encoded);
  });

  it.each([
    ["data:image/png;base64,iVBOR", true],
    ["data:text/plain;base64,aGk=", false],
    ["https://skins.example/skin/Steve", false],
    [null, false],
  ])("%j is a skin to cut: %s", (skin, cut) => {
    expect(isSkinDataAddress(skin)).toBe(cut);
  });

  it("asks no skin-image service when the shell names none", () => {
    setSkinImagesUrl("");
    expect(headCandidates({ name: "Steve", id: "abc-123", microsoft: true })).toEqual([
      `${avatars}/avatars/abc-123?overlay&size=32`,
    ]);
    expect(headCandidates({ name: "Steve", microsoft: false })).toEqual([`${avatars}/avatars/Steve?overlay&size=32`]);
  });
});

describe("instance id", () => {
  it.each([
    ["My Pack 1.20", "my-pack-1.20"],
    ["Ñandú", "-and-"],
    ["  Fabric_1.21.4-test  ", "fabric_1.21.4-test"],
    ["🎮", "-"],
    ["a🎮b", "a-b"],
    ["Hello  World!", "hello--world-"],
    ["..", ".."],
  ])("%j gives %j", (name, id) => {
    expect(instanceIdOf(name)).toBe(id);
  });

  it.each([
    ["my-pack", true],
    ["-", true],
    [".hidden", true],
    [".", false],
    ["..", false],
    ["...", false],
    ["", false],
  ])("%j is usable: %s", (id, usable) => {
    expect(isUsableInstanceId(id)).toBe(usable);
  });
});

function entry(id: string, type: string, name: string | null = null): GameVersionEntry {
  const isLocal = type === "local";
  return { id, type, isLocal, releaseTime: isLocal ? null : "2024-01-01T00:00:00+00:00", name };
}

describe("version groups", () => {
  const versions = [
    entry("1.21.4", "release"),
    entry("my-pack", "local", "My Pack"),
    entry("24w14a", "snapshot"),
    entry("1.20.1", "release"),
    entry("b1.7.3", "old_beta"),
    entry("fabric-1.20.1", "local", ""),
  ];
  const shape = (query: string) =>
    versionGroups(versions, query).map((g) => [g.id, g.heading, g.entries.map((e) => e.id)]);

  it("splits the list into three groups in store order", () => {
    expect(shape("")).toEqual([
      ["installed", "version.installed", ["my-pack", "fabric-1.20.1"]],
      ["releases", "version.releases", ["1.21.4", "1.20.1"]],
      ["snapshots", "version.snapshots", ["24w14a", "b1.7.3"]],
    ]);
  });

  it("leaves out empty groups", () => {
    expect(versionGroups([entry("1.21.4", "release")], "").map((g) => g.id)).toEqual(["releases"]);
    expect(versionGroups([], "")).toEqual([]);
  });

  it.each([
    ["1.20.1", ["releases", "installed"], "1.20.1"],
    ["24w", ["snapshots"], "24w14a"],
    ["fabric", ["installed"], "fabric-1.20.1"],
    ["zzzz", [], null],
  ])("searching %j gives the groups %j, best match %s first", (query, groups, best) => {
    const found = versionGroups(versions, query);
    expect(found.map((g) => g.id)).toEqual(groups);
    expect(found[0]?.entries[0]?.id ?? null).toBe(best);
  });

  it.each([
    [entry("my-pack", "local", "My Pack"), "My Pack"],
    [entry("my-pack", "local", ""), "my-pack"],
    [entry("my-pack", "local", null), "my-pack"],
    [entry("1.21.4", "release", "ignored"), "1.21.4"],
  ])("%o is shown as %s", (e, label) => {
    expect(entryLabel(e)).toBe(label);
  });

  it.each([
    ["snapshot", "Snapshot"],
    ["old_alpha", "Old_alpha"],
  ])("type %s reads %s", (type, label) => {
    expect(typeLabel(type)).toBe(label);
  });
});

describe("create-instance versions", () => {
  it("offers the releases, or the fixed seven without any", () => {
    expect(offeredGameVersions([entry("1.21.4", "release"), entry("x", "local"), entry("1.20.1", "release")])).toEqual([
      "1.21.4",
      "1.20.1",
    ]);
    expect(offeredGameVersions([entry("24w14a", "snapshot")])).toEqual([
      "1.21.4",
      "1.21.1",
      "1.20.4",
      "1.20.1",
      "1.19.2",
      "1.16.5",
      "1.12.2",
    ]);
  });

  it.each([
    ["keeps the chosen version it supports", ["1.21.4", "1.20.1"], ["1.20.1", "1.21.4"], "1.20.1", "1.20.1"],
    ["takes the first when the chosen is not supported", ["1.21.4", "1.20.1"], ["1.20.1"], "1.21.4", "1.20.1"],
    ["nothing when none is shared", ["1.21.4"], ["1.7.10"], "1.21.4", null],
    ["nothing chosen yet", ["1.21.4", "1.20.1"], ["1.20.1", "1.21.4"], null, "1.21.4"],
  ])("%s", (_, offered, supported, chosen, kept) => {
    const result = loaderFilter(offered, supported, chosen);
    expect(result.versions).toEqual(offered.filter((v) => supported.includes(v)));
    expect(result.chosen).toBe(kept);
  });
});
