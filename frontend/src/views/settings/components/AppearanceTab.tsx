import { useTranslation } from "../../../i18n";
import { setDecorations } from "../../../window/windowControls";
import { THEME_OPTIONS, type ThemePreview } from "../settingsRules";
import { SettingsGroup, SwitchRow } from "./controls";
import { useSettingsWriter } from "./useSettingsWriter";

function Preview({ preview }: { preview: ThemePreview }) {
  return (
    <div
      class="flex h-12 w-full gap-1.5 overflow-hidden rounded-lg border p-1.5"
      style={{ background: preview.background, borderColor: preview.border }}
    >
      <div class="w-1/3 rounded" style={{ background: preview.side }} />
      <div class="flex flex-1 flex-col gap-1.5">
        <div class="h-2 rounded" style={{ background: preview.bars }} />
        <div class="h-2 w-2/3 rounded" style={{ background: preview.bars }} />
      </div>
    </div>
  );
}

export function AppearanceTab() {
  const t = useTranslation();
  const [state, write] = useSettingsWriter();
  return (
    <div class="flex flex-col gap-4">
      <div class="kelo-panel grid grid-cols-2 gap-3 rounded-2xl p-5 md:grid-cols-4">
        {THEME_OPTIONS.map((option) => {
          const chosen = state.theme === option.value;
          return (
            <button
              key={option.value}
              type="button"
              data-theme-option={option.value}
              aria-pressed={chosen}
              onClick={() => void write({ theme: option.value })}
              class={`flex flex-col gap-2 rounded-xl border p-2.5 text-left transition-colors ${
                chosen ? "border-primary bg-primary/10" : "border-kelo-border hover:border-primary/60"
              }`}
            >
              <Preview preview={option.preview} />
              <span class="flex items-center justify-between text-sm font-medium text-kelo-text">
                {t(option.label)}
                {chosen ? <span class="text-kelo-accent-text">✓</span> : null}
              </span>
            </button>
          );
        })}
      </div>
      <SettingsGroup>
        <SwitchRow
          setting="visualEffects"
          title="settings.visualEffects"
          description="settings.visualEffectsDesc"
          checked={state.visualEffects}
          onChange={(v) => void write({ visualEffects: v })}
        />
        <SwitchRow
          setting="reduceMotion"
          title="settings.reduceMotion"
          description="settings.reduceMotionDesc"
          checked={state.reduceMotion}
          onChange={(v) => void write({ reduceMotion: v })}
        />
        <SwitchRow
          setting="syncTheme"
          title="settings.syncTheme"
          description="settings.syncThemeDesc"
          checked={state.syncTheme}
          onChange={(v) => void write({ syncTheme: v })}
        />
        <SwitchRow
          setting="advancedRendering"
          title="settings.advancedRendering"
          description="settings.advancedRenderingDesc"
          checked={state.advancedRendering}
          onChange={(v) => void write({ advancedRendering: v })}
        />
        <SwitchRow
          setting="nativeDecorations"
          title="settings.nativeDecorations"
          description="settings.nativeDecorationsDesc"
          checked={state.nativeDecorations}
          onChange={(v) => {
            void setDecorations(v);
            void write({ nativeDecorations: v });
          }}
        />
      </SettingsGroup>
    </div>
  );
}
