import { describe, expect, it } from "vitest";
import { characterLayout } from "./characterLayout";
import { localeOf } from "./languages";
import { inSeason, isPrivilegedRole } from "./season";
import { themeAttribute } from "./theme";
import { toggleView } from "./views";
import { zoomFactor } from "./zoom";

describe("zoomFactor", () => {
  it.each([
    { width: 3840, ratio: 1, zoom: 0.8 },
    { width: 3200, ratio: 1, zoom: 0.8 },
    { width: 3199, ratio: 1, zoom: 0.85 },
    { width: 2560, ratio: 1, zoom: 0.85 },
    { width: 1920, ratio: 1.25, zoom: 0.9 },
    { width: 2100, ratio: 1, zoom: 0.9 },
    { width: 2099, ratio: 1, zoom: 1 },
    { width: 1920, ratio: 1, zoom: 1 },
    { width: 1280, ratio: 3, zoom: 0.85 },
    { width: 1920, ratio: 3, zoom: 0.8 },
    { width: 1920, ratio: 0, zoom: 1 },
    { width: 1920, ratio: undefined, zoom: 1 },
  ])("$width px at ratio $ratio gives $zoom", ({ width, ratio, zoom }) => {
    expect(zoomFactor(width, ratio)).toBe(zoom);
  });
});

describe("characterLayout", () => {
  it.each([
    { size: [2560, 1080], layout: { height: 0.92, maxWidth: 0.64, bottom: -0.44 } },
    { size: [2100, 1000], layout: { height: 0.92, maxWidth: 0.64, bottom: -0.44 } },
    { size: [1920, 1080], layout: { height: 0.86, maxWidth: 0.58, bottom: -0.4 } },
    { size: [1750, 1000], layout: { height: 0.86, maxWidth: 0.58, bottom: -0.4 } },
    { size: [1680, 1050], layout: { height: 0.74, maxWidth: 0.5, bottom: -0.34 } },
    { size: [1500, 1000], layout: { height: 0.64, maxWidth: 0.44, bottom: -0.28 } },
    { size: [1450, 1000], layout: { height: 0.64, maxWidth: 0.44, bottom: -0.28 } },
    { size: [1024, 768], layout: { height: 0.56, maxWidth: 0.4, bottom: -0.22 } },
    { size: [800, 0], layout: { height: 0.92, maxWidth: 0.64, bottom: -0.44 } },
  ])("a $size window", ({ size, layout }) => {
    expect(characterLayout(size[0]!, size[1]!)).toEqual(layout);
  });
});

describe("themeAttribute", () => {
  it.each([
    { theme: "LIGHT", dark: true, attribute: "light" },
    { theme: "DARK", dark: false, attribute: "dark" },
    { theme: "OLED", dark: false, attribute: "oled" },
    { theme: "SYSTEM", dark: true, attribute: "dark" },
    { theme: "SYSTEM", dark: false, attribute: "light" },
    { theme: undefined, dark: false, attribute: "dark" },
  ] as const)("$theme with a dark system $dark gives $attribute", ({ theme, dark, attribute }) => {
    expect(themeAttribute(theme, dark)).toBe(attribute);
  });
});

describe("localeOf", () => {
  it.each([
    ["ENGLISH", "en"],
    ["FRENCH", "fr"],
    ["GERMAN", "de"],
    ["TURKISH", "tr"],
    ["RUSSIAN", "ru"],
    ["CHINESE", "zh"],
    ["JAPANESE", "ja"],
    ["HINDI", "hi"],
    ["SPANISH", "es"],
    ["PORTUGUESE", "pt"],
    ["KLINGON", "en"],
    ["spanish", "en"],
    [null, "en"],
  ])("%s gives %s", (code, locale) => {
    expect(localeOf(code)).toBe(locale);
  });
});

describe("inSeason", () => {
  it.each([
    ["2026-11-30", false],
    ["2026-12-01", true],
    ["2026-12-24", true],
    ["2026-12-31", true],
    ["2027-01-01", true],
    ["2027-01-02", false],
    ["2027-07-15", false],
  ])("%s is in season: %s", (day, expected) => {
    expect(inSeason(new Date(`${day}T12:00:00`))).toBe(expected);
  });
});

describe("isPrivilegedRole", () => {
  it.each([
    ["user", false],
    ["USER", false],
    ["Usuario", false],
    ["", false],
    [null, false],
    ["admin", true],
    ["VIP", true],
  ])("%s is privileged: %s", (role, expected) => {
    expect(isPrivilegedRole(role)).toBe(expected);
  });
});

describe("toggleView", () => {
  it.each([
    { current: "dashboard", pressed: "settings", next: "settings" },
    { current: "settings", pressed: "settings", next: "dashboard" },
    { current: "settings", pressed: "skins", next: "skins" },
  ] as const)("$pressed pressed on $current shows $next", ({ current, pressed, next }) => {
    expect(toggleView(current, pressed)).toBe(next);
  });
});
