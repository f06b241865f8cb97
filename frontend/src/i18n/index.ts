// Texts by key in the current language: the current table, else English, else the key. A key
// that the table lacks is reported once on the console and kept for the tests to find.
import { createStore } from "../stores/createStore";
import { type Locale, loadedTable, loadTable } from "./tables";

export type { Locale } from "./tables";
export type Values = Record<string, string | number>;

const FALLBACK: Locale = "en";

export const useLocaleStore = createStore<{ locale: Locale }>(() => ({ locale: FALLBACK }));

let requested: Locale = FALLBACK;

// Switches once the language's table has loaded; a later choice wins over an earlier one
// still loading, and a table that cannot load leaves the language as it was.
export async function setLocale(locale: Locale): Promise<void> {
  requested = locale;
  try {
    await loadTable(locale);
  } catch (error) {
    console.error(`[Kelo i18n] The "${locale}" texts could not be loaded:`, error);
    return;
  }
  if (requested !== locale) return;
  if (useLocaleStore.getState().locale !== locale) useLocaleStore.setState({ locale });
  document.documentElement.lang = locale;
}

function lookup(locale: Locale, key: string): string | undefined {
  const dot = key.indexOf(".");
  if (dot < 0) return undefined;
  const table = loadedTable(locale) as Record<string, Record<string, string> | undefined> | undefined;
  const section = table?.[key.slice(0, dot)];
  return section?.[key.slice(dot + 1)];
}

// Values are inserted as they are; the interface renders texts as plain text.
export function interpolate(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}

const missing = new Set<string>();
let unreported: string[] = [];

function reportMissing(locale: Locale, key: string): void {
  const entry = `${locale} ${key}`;
  if (missing.has(entry)) return;
  missing.add(entry);
  unreported.push(entry);
  console.warn(`[Kelo i18n] The "${locale}" table has no text for ${key}`);
}

// The "locale key" pairs reported since the last call.
export function takeMissingKeys(): string[] {
  const taken = unreported;
  unreported = [];
  return taken;
}

export function translate(locale: Locale, key: string, values?: Values): string {
  const own = lookup(locale, key);
  if (own === undefined) reportMissing(locale, key);
  return interpolate(own ?? lookup(FALLBACK, key) ?? key, values);
}

export function t(key: string, values?: Values): string {
  return translate(useLocaleStore.getState().locale, key, values);
}

// The `t` of a component, which is redrawn when the language changes.
export function useTranslation(): typeof t {
  useLocaleStore((s) => s.locale);
  return t;
}
