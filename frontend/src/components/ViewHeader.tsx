import { useTranslation } from "../i18n";
import { CloseButton } from "./CloseButton";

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
        <CloseButton
          data-view-close
          class="rounded-lg border border-kelo-border p-2 text-kelo-text-muted hover:border-primary hover:text-kelo-text"
          iconClass="h-4 w-4"
          onClose={onClose}
        />
      ) : null}
    </header>
  );
}
