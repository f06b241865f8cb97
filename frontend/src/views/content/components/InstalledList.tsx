import { Spinner } from "../../../components/Spinner";
import { useTranslation } from "../../../i18n";
import { useContentStore } from "../contentStore";

export function InstalledList() {
  const t = useTranslation();
  const { installed, busy, remove } = useContentStore();
  if (installed.length === 0) {
    return (
      <p class="kelo-panel rounded-2xl p-6 text-center text-sm text-kelo-text-muted">{t("ui.noInstalledContent")}</p>
    );
  }
  return (
    <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
      {installed.map((entry) => (
        <div
          key={entry.file_name}
          data-installed={entry.file_name}
          class="kelo-panel flex items-center gap-3 rounded-2xl p-4"
        >
          <div class="min-w-0 flex-1">
            <div class="truncate font-semibold text-kelo-text">
              {entry.name} <span class="text-sm font-normal text-kelo-text-muted">{entry.version_number}</span>
            </div>
            <div class="truncate text-xs text-kelo-text-muted">{`${entry.kind} · ${entry.file_name}`}</div>
          </div>
          <button
            type="button"
            data-remove
            title={t("content.remove")}
            aria-label={t("content.remove")}
            disabled={busy !== null}
            onClick={() => void remove(entry)}
            class="rounded-lg border border-kelo-border p-2 text-kelo-text-muted hover:border-destructive hover:text-destructive disabled:cursor-not-allowed disabled:opacity-50"
          >
            {busy === entry.file_name ? (
              <Spinner />
            ) : (
              <svg aria-hidden="true" viewBox="0 0 20 20" class="h-4 w-4 stroke-current" fill="none" stroke-width="2">
                <path d="M4 6h12M8 6V4h4v2m-6 0 1 10h6l1-10" />
              </svg>
            )}
          </button>
        </div>
      ))}
    </div>
  );
}
