import { useTranslation } from "../i18n";
import { useLauncherStore } from "../stores/launcherStore";

// The back end's text for a change or a list read that failed, shown as it came.
export function ErrorNotice() {
  const t = useTranslation();
  const text = useLauncherStore((s) => s.lastError);
  const clear = useLauncherStore((s) => s.clearError);
  if (!text) return null;
  return (
    <div
      role="alert"
      class="kelo-panel kelo-floating fixed bottom-6 left-1/2 z-[70] flex max-w-xl -translate-x-1/2 items-start gap-3 rounded-xl border-destructive/60 px-4 py-3 text-sm text-kelo-text shadow-lg"
    >
      <span class="mt-0.5 h-2.5 w-2.5 shrink-0 rounded-full bg-destructive" />
      <span class="break-words">{text}</span>
      <button
        type="button"
        class="ml-2 text-kelo-text-muted hover:text-kelo-text"
        aria-label={t("ui.close")}
        title={t("ui.close")}
        onClick={clear}
      >
        <svg
          aria-hidden="true"
          viewBox="0 0 20 20"
          class="h-4 w-4 stroke-current"
          fill="none"
          stroke-width="2.2"
          stroke-linecap="round"
        >
          <path d="M5 5l10 10M15 5L5 15" />
        </svg>
      </button>
    </div>
  );
}
