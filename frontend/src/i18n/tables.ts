// The ten translation tables, in their registration order.
import { de } from "./locales/de";
import { en, type TranslationTable } from "./locales/en";
import { es } from "./locales/es";
import { fr } from "./locales/fr";
import { hi } from "./locales/hi";
import { ja } from "./locales/ja";
import { pt } from "./locales/pt";
import { ru } from "./locales/ru";
import { tr } from "./locales/tr";
import { zh } from "./locales/zh";

export const tables = { en, es, fr, de, tr, ru, zh, ja, hi, pt } satisfies Record<string, TranslationTable>;

export type Locale = keyof typeof tables;

export const LOCALES = Object.keys(tables) as Locale[];
