import { describe, expect, it } from "vitest";
import {
  firstRuntimePerMajor,
  formatBytes,
  heightTyped,
  javaMajor,
  lockSwitched,
  storageBar,
  swapped,
  widthTyped,
} from "./settingsRules";

describe("resolution fields", () => {
  it.each([
    ["width 0 is refused", () => widthTyped("0", false), null],
    ["width not a number is refused", () => widthTyped("abc", false), null],
    ["width empty is refused", () => widthTyped("", true), null],
    ["width with a fraction is refused", () => widthTyped("1280.5", false), null],
    ["width below zero is refused", () => widthTyped("-1280", false), null],
    ["width beyond a safe whole number is refused", () => widthTyped("9".repeat(20), false), null],
    ["width with blanks around it", () => widthTyped(" 1920 ", false), { screenWidth: 1920 }],
    ["width 1280 locked", () => widthTyped("1280", true), { screenWidth: 1280, screenHeight: 720 }],
    ["width 1000 locked rounds 562.5 up", () => widthTyped("1000", true), { screenWidth: 1000, screenHeight: 563 }],
    ["width 1 locked keeps a height of 1", () => widthTyped("1", true), { screenWidth: 1, screenHeight: 1 }],
    ["height 0 is refused", () => heightTyped("0", false), null],
    ["height 1 unlocked", () => heightTyped("1", false), { screenHeight: 1 }],
    ["height 720 locked", () => heightTyped("720", true), { screenHeight: 720, screenWidth: 1280 }],
    ["lock on with 1366", () => lockSwitched(true, 1366), { lockAspectRatio: true, screenHeight: 768 }],
    ["lock off leaves the size", () => lockSwitched(false, 1366), { lockAspectRatio: false }],
    [
      "swap ignores the lock",
      () => swapped({ screenWidth: 1920, screenHeight: 1080 }),
      { screenWidth: 1080, screenHeight: 1920 },
    ],
  ])("%s", (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe("javaMajor", () => {
  it.each([
    ["1.8.0_392", "8"],
    ["17.0.9", "17"],
    ["21", "21"],
    ["11-ea", "11"],
    ["22_1", "22"],
    ['openjdk version "17.0.8" 2023-07-18', "17"],
    ['java version "1.8.0_301"', "8"],
  ])("%s gives %s", (version, major) => {
    expect(javaMajor(version)).toBe(major);
  });

  it("keeps the first runtime of each major version", () => {
    const runtimes = [
      { path: "/a/java", version: "17.0.8" },
      { path: "/b/java", version: "21.0.1" },
      { path: "/c/java", version: "17.0.9" },
      { path: "/d/java", version: "1.8.0_392" },
    ];
    expect(firstRuntimePerMajor(runtimes).map((r) => r.path)).toEqual(["/a/java", "/b/java", "/d/java"]);
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 ** 2 * 5, "5.0 MB"],
    [1024 ** 3 * 2.25, "2.3 GB"],
    [1024 ** 4 * 3, "3.0 TB"],
    [1024 ** 5 * 2, "2048.0 TB"],
  ])("%d reads %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("storage bar", () => {
  it.each([
    ["a total above both parts", 400, 100, 100, { instances: 25, cache: 25 }],
    ["a total below both parts stays within the bar", 100, 150, 50, { instances: 75, cache: 25 }],
    ["nothing stored", 0, 0, 0, { instances: 0, cache: 0 }],
  ])("%s", (_name, total, instances, cache, expected) => {
    expect(storageBar(total, instances, cache)).toEqual(expected);
  });
});
