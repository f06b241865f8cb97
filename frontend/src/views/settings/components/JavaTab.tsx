import { Slider } from "../../../components/Slider";
import { useTranslation } from "../../../i18n";
import { useSettingsScreenStore } from "../settingsScreenStore";
import { AIKAR_FLAGS, firstRuntimePerMajor, javaMajor } from "../settingsRules";
import { SettingsGroup, SwitchRow, TextRow } from "./controls";
import { useSettingsWriter } from "./useSettingsWriter";

function RuntimeTile({
  title,
  detail,
  tooltip,
  chosen,
  onClick,
  runtime,
}: {
  title: string;
  detail: string;
  tooltip: string;
  chosen: boolean;
  onClick: () => void;
  runtime: string;
}) {
  return (
    <button
      type="button"
      data-runtime={runtime}
      aria-pressed={chosen}
      title={tooltip}
      onClick={onClick}
      class={`flex min-w-0 flex-col gap-1 rounded-xl border px-3 py-2.5 text-left transition-colors ${
        chosen ? "border-primary bg-primary/10" : "border-kelo-border hover:border-primary/60"
      }`}
    >
      <span class="text-sm font-semibold text-kelo-text">{title}</span>
      <span class={`truncate text-xs ${chosen ? "text-kelo-text" : "text-kelo-text-muted"}`}>{detail}</span>
    </button>
  );
}

export function JavaTab() {
  const t = useTranslation();
  const [state, write] = useSettingsWriter();
  const runtimes = useSettingsScreenStore((s) => s.runtimes);

  const shown = firstRuntimePerMajor(runtimes ?? []);
  return (
    <div class="flex flex-col gap-4">
      <div class="kelo-panel rounded-2xl p-5">
        <div class="grid grid-cols-1 gap-2 sm:grid-cols-2 lg:grid-cols-3">
          <RuntimeTile
            runtime="automatic"
            title={t("settings.automaticJava")}
            detail={t("settings.javaPathDescription")}
            tooltip={t("settings.javaPathDescription")}
            chosen={state.javaPath === null}
            onClick={() => void write({ javaPath: null })}
          />
          {shown.map((runtime) => (
            <RuntimeTile
              key={runtime.path}
              runtime={runtime.path}
              title={`Java ${javaMajor(runtime.version)}`}
              detail={runtime.path}
              tooltip={runtime.path}
              chosen={state.javaPath === runtime.path}
              onClick={() => void write({ javaPath: runtime.path })}
            />
          ))}
        </div>
        {runtimes !== null && runtimes.length === 0 ? (
          <p data-no-java class="mt-3 text-sm text-kelo-text-muted">
            {t("settings.noJavaFound")}
          </p>
        ) : null}
      </div>
      <SettingsGroup>
        <SwitchRow
          setting="autoMemory"
          title="settings.autoMemory"
          description="ui.autoMemoryDesc"
          checked={state.autoMemory}
          onChange={(v) => void write({ autoMemory: v })}
        />
        <div class="flex flex-col gap-3 py-4" data-setting="memoryAmount">
          <div class="flex items-center justify-between text-sm font-semibold text-kelo-text">
            <span>{t("settings.memory")}</span>
            <span class="text-kelo-text-muted">{`${state.memoryAmount} MB`}</span>
          </div>
          <Slider
            label={t("settings.memory")}
            min={512}
            max={65536}
            step={512}
            value={state.memoryAmount}
            disabled={state.autoMemory}
            onChange={(v) => void write({ memoryAmount: v })}
          />
        </div>
      </SettingsGroup>
      <SettingsGroup>
        <TextRow
          setting="jvmArguments"
          label={t("settings.jvmArgs")}
          description={t("settings.aikarHint")}
          placeholder="-XX:+UseG1GC -XX:+ParallelRefProcEnabled ..."
          value={state.jvmArguments}
          onInput={(v) => void write({ jvmArguments: v })}
        >
          <button
            type="button"
            data-apply-aikar
            class="self-start text-sm font-medium text-kelo-accent-text hover:underline"
            onClick={(event) => {
              event.preventDefault();
              void write({ jvmArguments: AIKAR_FLAGS });
            }}
          >
            {t("settings.applyAikar")}
          </button>
        </TextRow>
        <TextRow
          setting="javaPath"
          label={t("settings.javaPath")}
          description={t("settings.javaPathDescription")}
          placeholder="/usr/bin/java"
          value={state.javaPath ?? ""}
          onInput={(v) => void write({ javaPath: v === "" ? null : v })}
        />
        <TextRow
          setting="environmentVariables"
          label={t("settings.environmentVariables")}
          description={t("settings.environmentVariablesDesc")}
          placeholder="KEY=value, OTHER=value"
          value={state.environmentVariables}
          onInput={(v) => void write({ environmentVariables: v })}
        />
      </SettingsGroup>
    </div>
  );
}
