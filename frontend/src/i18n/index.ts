// Texts by key in the current language: the current table, else English, else the key.
import { createStore } from "../stores/createStore";
import { tables, type Locale } from "./tables";

export type { Locale } from "./tables";
export type Values = Record<string, string | number>;

const FALLBACK: Locale = "en";

export const useLocaleStore = createStore<{ locale: Locale }>(() => ({ locale: FALLBACK }));

export function setLocale(locale: Locale): void {
  if (useLocaleStore.getState().locale !== locale) useLocaleStore.setState({ locale });
  document.documentElement.lang = locale;
}

function lookup(locale: Locale, key: string): string | undefined {
  const dot = key.indexOf(".");
  if (dot < 0) return undefined;
  const section = (tables[locale] as Record<string, Record<string, string> | undefined>)[key.slice(0, dot)];
  return section?.[key.slice(dot + 1)];
}

// Values are inserted as they are; the interface renders texts as plain text.
export function interpolate(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}

export function translate(locale: Locale, key: string, values?: Values): string {
  return interpolate(lookup(locale, key) ?? lookup(FALLBACK, key) ?? key, values);
}

export function t(key: string, values?: Values): string {
  return translate(useLocaleStore.getState().locale, key, values);
}

// The `t` of a component, which is redrawn when the language changes.
export function useTranslation(): typeof t {
  useLocaleStore((s) => s.locale);
  return t;
}
