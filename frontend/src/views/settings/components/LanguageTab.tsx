import { LANGUAGES } from "../../../app/languages";
import { useSettingsWriter } from "./useSettingsWriter";

export function LanguageTab() {
  const [state, write] = useSettingsWriter();
  return (
    // Every language in view at once: the page scrolls, not a box of its own.
    <div class="kelo-panel grid grid-cols-2 gap-2 rounded-2xl p-4">
      {LANGUAGES.map((entry) => {
        const current = state.language === entry.code;
        return (
          <button
            key={entry.code}
            type="button"
            data-language={entry.code}
            aria-pressed={current}
            onClick={() => void write({ language: entry.code })}
            class={`flex items-center gap-3 rounded-xl border px-3 py-2.5 text-left transition-colors ${
              current ? "border-primary bg-primary/10" : "border-kelo-border hover:border-primary/60"
            }`}
          >
            <img src={entry.flag} alt="" class="h-5 w-7 rounded-sm object-cover" />
            <span class="flex min-w-0 flex-1 flex-col">
              <span class="text-sm font-semibold text-kelo-text">{entry.nativeName}</span>
              <span class={`text-xs ${current ? "text-kelo-text" : "text-kelo-text-muted"}`}>{entry.label}</span>
            </span>
            {current ? <span class="text-kelo-accent-text">✓</span> : null}
          </button>
        );
      })}
    </div>
  );
}
