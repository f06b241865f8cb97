import { Slider } from "../../../components/Slider";
import { useTranslation } from "../../../i18n";
import { useSettingsScreenStore } from "../settingsScreenStore";
import { formatBytes, storageBar } from "../settingsRules";
import { buttonClass, SettingsGroup } from "./controls";
import { useSettingsWriter } from "./useSettingsWriter";

const NONE = "—";

function SliderRow(props: {
  setting: string;
  title: string;
  description: string;
  value: number;
  unit: string;
  min: number;
  max: number;
  onChange: (value: number) => void;
}) {
  const t = useTranslation();
  return (
    <div class="flex flex-col gap-2 py-4" data-setting={props.setting}>
      <div class="flex items-center justify-between text-sm font-semibold text-kelo-text">
        <span>{t(props.title)}</span>
        <span class="text-kelo-text-muted">{`${props.value}${props.unit}`}</span>
      </div>
      <p class="text-xs text-kelo-text-muted">{t(props.description)}</p>
      <Slider
        label={t(props.title)}
        min={props.min}
        max={props.max}
        step={1}
        value={props.value}
        onChange={props.onChange}
      />
    </div>
  );
}

export function ResourcesTab() {
  const t = useTranslation();
  const [state, write] = useSettingsWriter();
  const { storage, storageLoading, status, cacheActionRunning } = useSettingsScreenStore();
  const screen = useSettingsScreenStore.getState();

  const bar = storage ? storageBar(storage.totalBytes, storage.instancesBytes, storage.cacheBytes) : null;
  return (
    <div class="flex flex-col gap-4">
      <div class="kelo-panel flex flex-col gap-4 rounded-2xl p-5" data-storage>
        <div class="flex items-baseline justify-between">
          <span class="text-sm font-semibold text-kelo-text">{t("settings.contentStorage")}</span>
          <span class="text-sm text-kelo-text-muted">
            {`${t("settings.totalStored")}: `}
            <span data-storage-total class="font-semibold text-kelo-text">
              {storage ? formatBytes(storage.totalBytes) : NONE}
            </span>
          </span>
        </div>
        <div class="flex h-3 w-full overflow-hidden rounded-full bg-kelo-secondary">
          <div class="h-full bg-primary" data-bar="instances" style={{ width: `${bar?.instances ?? 0}%` }} />
          <div class="h-full bg-kelo-cache" data-bar="cache" style={{ width: `${bar?.cache ?? 0}%` }} />
        </div>
        <div class="flex flex-wrap gap-5 text-xs text-kelo-text-muted">
          <span class="flex items-center gap-1.5">
            <span class="h-2.5 w-2.5 rounded-full bg-primary" />
            {`${t("settings.instancesStored")} `}
            <span data-storage-instances>{storage ? formatBytes(storage.instancesBytes) : NONE}</span>
          </span>
          <span class="flex items-center gap-1.5">
            <span class="h-2.5 w-2.5 rounded-full bg-kelo-cache" />
            {`${t("settings.cacheStored")} `}
            <span data-storage-cache>{storage ? formatBytes(storage.cacheBytes) : NONE}</span>
          </span>
        </div>
        <div class="flex items-center justify-between gap-4 rounded-lg bg-kelo-muted px-3 py-2 text-xs">
          <span class="text-kelo-text-muted">{t("settings.appDirectory")}</span>
          <span data-app-directory class="truncate font-mono text-kelo-text">
            {storage?.appDirectory || NONE}
          </span>
        </div>
        <SliderRow
          setting="cacheLimitGb"
          title="settings.keepUnusedDownloads"
          description="settings.keepUnusedDownloadsDesc"
          value={state.cacheLimitGb}
          unit=" GiB"
          min={1}
          max={100}
          onChange={(v) => void write({ cacheLimitGb: v })}
        />
        <div class="flex flex-wrap gap-2">
          <button
            type="button"
            data-verify
            class={buttonClass}
            disabled={cacheActionRunning}
            onClick={() => void screen.verifyAndRepair()}
          >
            {t("settings.verifyRepair")}
          </button>
          <button
            type="button"
            data-clear-cache
            class={`${buttonClass} border-destructive/60 text-kelo-danger hover:border-destructive`}
            disabled={cacheActionRunning}
            onClick={() => void screen.clearCache()}
          >
            {t("settings.clearUnused")}
          </button>
          <button
            type="button"
            data-refresh-storage
            class={`${buttonClass} flex items-center gap-2`}
            onClick={() => void screen.loadStorage()}
          >
            <svg
              aria-hidden="true"
              viewBox="0 0 20 20"
              class={`h-4 w-4 stroke-current ${storageLoading ? "animate-spin" : ""}`}
              fill="none"
              stroke-width="2"
              stroke-linecap="round"
            >
              <path d="M16 10a6 6 0 1 1-1.8-4.3M16 3v4h-4" />
            </svg>
            {t("settings.refresh")}
          </button>
        </div>
        {status ? (
          <p data-storage-status class="text-sm text-kelo-text-muted">
            {status}
          </p>
        ) : null}
      </div>
      <SettingsGroup>
        <SliderRow
          setting="maxConcurrentDownloads"
          title="settings.maxConcurrentDownloads"
          description="settings.maxConcurrentDownloadsDesc"
          value={state.maxConcurrentDownloads}
          unit=""
          min={1}
          max={10}
          onChange={(v) => void write({ maxConcurrentDownloads: v })}
        />
        <SliderRow
          setting="maxConcurrentWrites"
          title="settings.maxConcurrentWrites"
          description="settings.maxConcurrentWritesDesc"
          value={state.maxConcurrentWrites}
          unit=""
          min={1}
          max={50}
          onChange={(v) => void write({ maxConcurrentWrites: v })}
        />
      </SettingsGroup>
    </div>
  );
}
