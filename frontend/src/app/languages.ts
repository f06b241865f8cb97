// The languages the interface offers, in the order the language picker lists them.
import type { Locale } from "../i18n";
import type { Language } from "../bridge/records";
import es from "../../generated/art/flag-es.png";
import fr from "../../generated/art/flag-fr.png";
import de from "../../generated/art/flag-de.png";
import tr from "../../generated/art/flag-tr.png";
import ru from "../../generated/art/flag-ru.png";
import cn from "../../generated/art/flag-cn.png";
import jp from "../../generated/art/flag-jp.png";
import inFlag from "../../generated/art/flag-in.png";
import us from "../../generated/art/flag-us.png";
import ptFlag from "../../generated/art/flag-pt.png";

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
