import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { useTranslation } from "../i18n";

interface DialogProps {
  title: string;
  subtitle?: string;
  // Pixels; the dialog scrolls above 85 % of the window height.
  maxWidth: number;
  onClose: () => void;
  children?: ComponentChildren;
}

// A modal panel over the window: its close button, Escape and a press outside it close it.
export function Dialog({ title, subtitle, maxWidth, onClose, children }: DialogProps) {
  const t = useTranslation();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions lint/a11y/useKeyWithClickEvents: a press outside is the pointer's way; Escape is the keyboard's
    <div
      class="fixed inset-0 z-[60] flex items-center justify-center bg-black/50 p-4"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        class="kelo-panel kelo-floating max-h-[85vh] w-full overflow-y-auto rounded-2xl p-6 text-kelo-text shadow-2xl"
        style={{ maxWidth: `${maxWidth}px` }}
      >
        <header class="flex items-start justify-between gap-4">
          <div>
            <h2 class="font-heading text-xl font-bold tracking-wide">{title}</h2>
            {subtitle ? <p class="mt-1 text-sm text-kelo-text-muted">{subtitle}</p> : null}
          </div>
          <button
            type="button"
            data-dialog-close
            class="rounded-lg p-1 text-kelo-text-muted hover:text-kelo-text"
            title={t("ui.close")}
            aria-label={t("ui.close")}
            onClick={onClose}
          >
            <svg
              aria-hidden="true"
              viewBox="0 0 20 20"
              class="h-5 w-5 stroke-current"
              fill="none"
              stroke-width="2.2"
              stroke-linecap="round"
            >
              <path d="M5 5l10 10M15 5L5 15" />
            </svg>
          </button>
        </header>
        {children ? <div class="mt-5">{children}</div> : null}
      </div>
    </div>
  );
}
