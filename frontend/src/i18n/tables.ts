// The ten translation tables, in their registration order. English comes with the main
// bundle; every other table is loaded the first time its language is chosen.
import { en, type TranslationTable } from "./locales/en";

export const LOCALES = ["en", "es", "fr", "de", "tr", "ru", "zh", "ja", "hi", "pt"] as const;
export type Locale = (typeof LOCALES)[number];

const loaders: Record<Exclude<Locale, "en">, () => Promise<TranslationTable>> = {
  es: () => import("./locales/es").then((m) => m.es),
  fr: () => import("./locales/fr").then((m) => m.fr),
  de: () => import("./locales/de").then((m) => m.de),
  tr: () => import("./locales/tr").then((m) => m.tr),
  ru: () => import("./locales/ru").then((m) => m.ru),
  zh: () => import("./locales/zh").then((m) => m.zh),
  ja: () => import("./locales/ja").then((m) => m.ja),
  hi: () => import("./locales/hi").then((m) => m.hi),
  pt: () => import("./locales/pt").then((m) => m.pt),
};

const loaded = new Map<Locale, TranslationTable>([["en", en]]);

// The table when it has been loaded already.
export function loadedTable(locale: Locale): TranslationTable | undefined {
  return loaded.get(locale);
}

export async function loadTable(locale: Locale): Promise<TranslationTable> {
  const known = loaded.get(locale);
  if (known) return known;
  const table = await loaders[locale as Exclude<Locale, "en">]();
  loaded.set(locale, table);
  return table;
}
