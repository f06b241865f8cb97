import { useTranslation } from "../i18n";

interface PagerProps {
  page: number;
  pageCount: number;
  onPage: (page: number) => void;
}

// "Anterior", the page line and "Siguiente"; shown only with more than one page.
export function Pager({ page, pageCount, onPage }: PagerProps) {
  const t = useTranslation();
  if (pageCount <= 1) return null;
  const button =
    "rounded-lg border border-kelo-border bg-kelo-secondary px-4 py-1.5 text-sm text-kelo-text hover:border-primary disabled:cursor-not-allowed disabled:opacity-40";
  return (
    <nav data-pager class="flex items-center justify-center gap-4">
      <button type="button" data-pager-previous class={button} disabled={page <= 1} onClick={() => onPage(page - 1)}>
        Anterior
      </button>
      <span class="kelo-on-window text-sm text-kelo-text-muted">
        {t("ui.page", { current: page, total: pageCount })}
      </span>
      <button
        type="button"
        data-pager-next
        class={button}
        disabled={page >= pageCount}
        onClick={() => onPage(page + 1)}
      >
        Siguiente
      </button>
    </nav>
  );
}
