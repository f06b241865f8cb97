import { useTranslation } from "../../../i18n";
import { HOOK_VARIABLES } from "../settingsRules";
import { SettingsGroup, TextRow } from "./controls";
import { useSettingsWriter } from "./useSettingsWriter";

const HOOKS = [
  ["preLaunchCommand", "settings.preLaunchCommand", "settings.preLaunchCommandDesc", "echo Starting..."],
  ["wrapperCommand", "settings.wrapperCommand", "settings.wrapperCommandDesc", "mangohud --"],
  ["postExitCommand", "settings.postExitCommand", "settings.postExitCommandDesc", "echo Closed"],
] as const;

export function HooksTab() {
  const t = useTranslation();
  const [state, write] = useSettingsWriter();
  return (
    <SettingsGroup>
      {HOOKS.map(([key, label, description, placeholder]) => (
        <TextRow
          key={key}
          setting={key}
          label={t(label)}
          description={t(description)}
          placeholder={placeholder}
          value={state[key]}
          onInput={(v) => void write({ [key]: v })}
        />
      ))}
      <div class="py-4 text-xs text-kelo-text-muted">
        <p>{t("settings.hooksVariables")}</p>
        <ul class="mt-2 flex flex-wrap gap-2">
          {HOOK_VARIABLES.map((name) => (
            <li key={name}>
              <code class="rounded bg-kelo-secondary px-1.5 py-0.5 text-kelo-text">{name}</code>
            </li>
          ))}
        </ul>
      </div>
    </SettingsGroup>
  );
}
