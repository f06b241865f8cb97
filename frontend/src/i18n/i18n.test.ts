import { afterEach, describe, expect, it, vi } from "vitest";
import { LAUNCH_STAGES } from "../views/dashboard/launchReducer";
import { setLocale, t, takeMissingKeys, translate, type Values } from ".";
import { LOCALES, type Locale, loadTable } from "./tables";

type Table = Record<string, Record<string, string>>;

const tables = Object.fromEntries(
  await Promise.all(LOCALES.map(async (locale) => [locale, (await loadTable(locale)) as Table] as const)),
) as Record<Locale, Table>;

const english = tables.en;
const keysOf = (table: Table) =>
  Object.entries(table).flatMap(([s, keys]) => Object.keys(keys).map((k) => `${s}.${k}`));
const placeholders = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();
const textOf = (table: Table, key: string) => {
  const [section, name] = key.split(".") as [string, string];
  return table[section]?.[name];
};

const englishKeys = keysOf(english);
const rows = LOCALES.flatMap((locale) => englishKeys.map((key) => ({ locale, key })));

describe("translation tables", () => {
  it("English holds the 275 keys, the five extra keys and the post-processing stage", () => {
    expect(englishKeys).toHaveLength(281);
    expect(english.ui!.skinNotValid).toBe("The skin must be a 64×64 or 64×32 PNG image.");
    expect(english.onboarding!.finish).toBe("Launch");
    expect(english.launch!.success).toBe("Success!");
  });

  it("are registered in their order", () => {
    expect(LOCALES).toEqual(["en", "es", "fr", "de", "tr", "ru", "zh", "ja", "hi", "pt"]);
  });

  it.each(LOCALES)("%s has the same sections and keys in the same order", (locale) => {
    const table = tables[locale] as Table;
    expect(Object.keys(table)).toEqual([
      "profile",
      "version",
      "launch",
      "settings",
      "onboarding",
      "common",
      "content",
      "ui",
    ]);
    expect(keysOf(table)).toEqual(englishKeys);
  });

  it.each(rows)("$locale $key is present, not empty, with the English placeholders and names", ({ locale, key }) => {
    const text = textOf(tables[locale] as Table, key);
    const source = textOf(english, key)!;
    expect(typeof text).toBe("string");
    expect(text!.trim()).not.toBe("");
    expect(placeholders(text!)).toEqual(placeholders(source));
    for (const name of ["Kelo", "Halvex"]) {
      if (source.includes(name)) expect(text).toContain(name);
    }
  });
});

// Every key written out in the interface's code, and every stage text the launch button asks for.
const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;
const SECTIONS = "profile|version|launch|settings|onboarding|common|content|ui";
const usedKeys = [
  ...new Set([
    ...Object.values(sources).flatMap((text) =>
      [...text.matchAll(new RegExp(`"((?:${SECTIONS})\\.[A-Za-z_]+)"`, "g"))].map((m) => m[1]!),
    ),
    ...LAUNCH_STAGES.map((stage) => `launch.${stage}`),
  ]),
].sort();

describe("launch stage texts", () => {
  const running = LAUNCH_STAGES.filter((stage) => stage !== "success");
  it.each(LOCALES.flatMap((locale) => running.map((stage) => ({ locale, stage }))))(
    "$locale $stage ends as every stage under way does",
    ({ locale, stage }) => {
      expect(textOf(tables[locale] as Table, `launch.${stage}`)).toMatch(/[^.]\.\.\.$/);
    },
  );
});

describe("keys the interface uses", () => {
  it("are found in the code", () => {
    expect(usedKeys.length).toBeGreaterThan(200);
    expect(usedKeys).toContain("launch.post_processing");
  });

  it.each(LOCALES.flatMap((locale) => usedKeys.map((key) => ({ locale, key }))))(
    "$locale has a text for $key",
    ({ locale, key }) => {
      expect(textOf(tables[locale] as Table, key)).toEqual(expect.any(String));
    },
  );
});

describe("t", () => {
  afterEach(() => setLocale("en"));

  it("switches once the table has loaded, and a later choice wins over one still loading", async () => {
    vi.resetModules();
    const fresh = await import(".");
    const slow = fresh.setLocale("ja");
    expect(fresh.t("ui.close")).toBe("Close");
    const quick = fresh.setLocale("en");
    await Promise.all([slow, quick]);
    expect(fresh.t("ui.close")).toBe("Close");
    expect(fresh.useLocaleStore.getState().locale).toBe("en");
    await fresh.setLocale("ja");
    expect(fresh.t("ui.close")).toBe("閉じる");
  });

  it.each([
    { locale: "en", key: "ui.page", values: { current: 2, total: 7 }, text: "Page 2 of 7" },
    { locale: "es", key: "ui.close", values: undefined, text: "Cerrar" },
    { locale: "de", key: "ui.results", values: { count: 12 }, text: "12 Ergebnisse" },
    {
      locale: "en",
      key: "settings.repairResult",
      values: { checked: 10, repaired: 0 },
      text: "Checked 10 files and repaired 0 entries.",
    },
    {
      locale: "en",
      key: "settings.cacheCleared",
      values: { size: "<b>1 GB</b>" },
      text: "Freed <b>1 GB</b> of disk space.",
    },
    { locale: "en", key: "ui.page", values: { current: 1 }, text: "Page 1 of {{total}}" },
    { locale: "fr", key: "launch.paused", values: undefined, text: "launch.paused" },
    { locale: "en", key: "nothing", values: undefined, text: "nothing" },
    { locale: "ja", key: "nosection.key", values: undefined, text: "nosection.key" },
  ] as const)("$locale $key gives $text", async ({ locale, key, values, text }) => {
    await setLocale(locale);
    expect(t(key, values as Values | undefined)).toBe(text);
    takeMissingKeys();
  });

  it("reports a key that a table lacks, once", async () => {
    await setLocale("fr");
    expect(t("launch.halted")).toBe("launch.halted");
    expect(t("launch.halted")).toBe("launch.halted");
    expect(t("ui.close")).toBe("Fermer");
    expect(takeMissingKeys()).toEqual(["fr launch.halted"]);
    expect(takeMissingKeys()).toEqual([]);
  });

  it("falls back to English for a key the table lacks", async () => {
    const spanish = (await loadTable("es")).ui as Record<string, string>;
    const saved = spanish.close!;
    delete spanish.close;
    try {
      expect(translate("es", "ui.close")).toBe("Close");
      expect(takeMissingKeys()).toEqual(["es ui.close"]);
    } finally {
      spanish.close = saved;
    }
  });
});
