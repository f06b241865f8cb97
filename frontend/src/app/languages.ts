// The languages the interface offers, in the order the language picker lists them.
import type { Locale } from "../i18n";
import type { Language } from "../bridge/records";
import es from "flag-icons/flags/4x3/es.svg";
import fr from "flag-icons/flags/4x3/fr.svg";
import de from "flag-icons/flags/4x3/de.svg";
import tr from "flag-icons/flags/4x3/tr.svg";
import ru from "flag-icons/flags/4x3/ru.svg";
import cn from "flag-icons/flags/4x3/cn.svg";
import jp from "flag-icons/flags/4x3/jp.svg";
import inFlag from "flag-icons/flags/4x3/in.svg";
import us from "flag-icons/flags/4x3/us.svg";
import ptFlag from "flag-icons/flags/4x3/pt.svg";

export interface LanguageEntry {
  code: Language;
  locale: Locale;
  label: string;
  nativeName: string;
  flag: string;
}

export const LANGUAGES: readonly LanguageEntry[] = [
  { code: "ENGLISH", locale: "en", label: "English", nativeName: "English", flag: us },
  { code: "FRENCH", locale: "fr", label: "French", nativeName: "Français", flag: fr },
  { code: "GERMAN", locale: "de", label: "German", nativeName: "Deutsch", flag: de },
  { code: "TURKISH", locale: "tr", label: "Turkish", nativeName: "Türkçe", flag: tr },
  { code: "RUSSIAN", locale: "ru", label: "Russian", nativeName: "Русский", flag: ru },
  { code: "CHINESE", locale: "zh", label: "Chinese", nativeName: "中文", flag: cn },
  { code: "JAPANESE", locale: "ja", label: "Japanese", nativeName: "日本語", flag: jp },
  { code: "HINDI", locale: "hi", label: "Hindi", nativeName: "हिन्दी", flag: inFlag },
  { code: "SPANISH", locale: "es", label: "Spanish", nativeName: "Español", flag: es },
  { code: "PORTUGUESE", locale: "pt", label: "Portuguese", nativeName: "Português", flag: ptFlag },
];

const localeByCode = new Map<string, Locale>(LANGUAGES.map((l) => [l.code, l.locale]));

export function localeOf(code: string | null | undefined): Locale {
  return (code && localeByCode.get(code)) || "en";
}
