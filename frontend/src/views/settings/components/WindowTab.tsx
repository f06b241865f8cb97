import { useTranslation } from "../../../i18n";
import { currentMonitorSize } from "../../../window/windowControls";
import { heightTyped, lockSwitched, RESOLUTION_PRESETS, swapped, widthTyped } from "../settingsRules";
import { buttonClass, NumberRow, SettingsGroup, SwitchRow } from "./controls";
import { useSettingsWriter } from "./useSettingsWriter";

export function WindowTab() {
  const t = useTranslation();
  const [state, write] = useSettingsWriter();
  const commitSize = (keys: ReturnType<typeof widthTyped>) => {
    if (keys) void write(keys);
    return keys !== null;
  };
  return (
    <SettingsGroup>
      <div class="flex flex-wrap gap-2 py-4">
        {RESOLUTION_PRESETS.map((preset) => {
          const marked = state.screenWidth === preset.width && state.screenHeight === preset.height;
          return (
            <button
              key={preset.width}
              type="button"
              data-preset={`${preset.width}x${preset.height}`}
              aria-pressed={marked}
              class={`${buttonClass} ${marked ? "border-primary bg-primary/15" : ""}`}
              onClick={() => void write({ screenWidth: preset.width, screenHeight: preset.height })}
            >
              {`${preset.width} × ${preset.height}`}
            </button>
          );
        })}
      </div>
      <div class="grid grid-cols-2 gap-4">
        <NumberRow
          setting="screenWidth"
          label={t("settings.width")}
          placeholder="854"
          value={state.screenWidth}
          disabled={state.fullscreen}
          onCommit={(text) => commitSize(widthTyped(text, state.lockAspectRatio))}
        />
        <NumberRow
          setting="screenHeight"
          label={t("settings.height")}
          placeholder="480"
          value={state.screenHeight}
          disabled={state.fullscreen}
          onCommit={(text) => commitSize(heightTyped(text, state.lockAspectRatio))}
        />
      </div>
      <div class="flex flex-wrap gap-2 py-4">
        <button
          type="button"
          data-monitor-resolution
          class={buttonClass}
          disabled={state.fullscreen}
          onClick={async () => {
            const size = await currentMonitorSize();
            if (size) await write({ screenWidth: size.width, screenHeight: size.height });
          }}
        >
          {t("settings.useMonitorResolution")}
        </button>
        <button type="button" data-swap-resolution class={buttonClass} onClick={() => void write(swapped(state))}>
          {t("settings.swapResolution")}
        </button>
      </div>
      <SwitchRow
        setting="lockAspectRatio"
        title="settings.lockAspectRatio"
        description="settings.lockAspectRatioDesc"
        checked={state.lockAspectRatio}
        onChange={(v) => void write(lockSwitched(v, state.screenWidth))}
      />
      <SwitchRow
        setting="fullscreen"
        title="settings.fullscreen"
        description="ui.fullscreenDesc"
        checked={state.fullscreen}
        onChange={(v) => void write({ fullscreen: v })}
      />
    </SettingsGroup>
  );
}
