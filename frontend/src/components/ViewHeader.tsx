import { useTranslation } from "../i18n";

interface ViewHeaderProps {
  title: string;
  subtitle: string;
  // The close button, shown when given.
  onClose?: () => void;
}

// A view's title panel; both texts are translation keys.
export function ViewHeader({ title, subtitle, onClose }: ViewHeaderProps) {
  const t = useTranslation();
  return (
    <header class="kelo-panel flex items-start justify-between gap-4 rounded-2xl px-6 py-5">
      <div>
        <h1 class="font-heading text-2xl font-bold tracking-wide text-kelo-text">{t(title)}</h1>
        <p class="mt-1 text-sm text-kelo-text-muted">{t(subtitle)}</p>
      </div>
      {onClose ? (
        <button
          type="button"
          data-view-close
          class="rounded-lg border border-kelo-border p-2 text-kelo-text-muted hover:border-primary hover:text-kelo-text"
          title={t("ui.close")}
          aria-label={t("ui.close")}
          onClick={onClose}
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
      ) : null}
    </header>
  );
}
