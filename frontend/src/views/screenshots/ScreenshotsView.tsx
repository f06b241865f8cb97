import { useEffect } from "preact/hooks";
import { Pager } from "../../components/Pager";
import { pageOf } from "../../components/paging";
import { Spinner } from "../../components/Spinner";
import { ViewHeader } from "../../components/ViewHeader";
import { useTranslation } from "../../i18n";
import type { ViewProps } from "../viewProps";
import { ScreenshotViewer } from "./components/ScreenshotViewer";
import { caption, SCREENSHOTS_PAGE_SIZE, useScreenshotsStore } from "./screenshotsStore";

const MAX_STAGGER = 15;

export function ScreenshotsView({ onBack }: ViewProps) {
  const t = useTranslation();
  const { list, loading, page, opened, setPage, open } = useScreenshotsStore();

  useEffect(() => {
    void useScreenshotsStore.getState().load();
    return () => useScreenshotsStore.getState().close();
  }, []);

  const shown = pageOf(list, page, SCREENSHOTS_PAGE_SIZE);
  return (
    <section data-view="screenshots" class="flex flex-col gap-4">
      <ViewHeader title="ui.screenshots" subtitle="ui.screenshotsSubtitle" onClose={onBack} />
      {loading ? (
        <div class="flex justify-center py-16 text-kelo-text-muted">
          <Spinner class="h-8! w-8!" />
        </div>
      ) : list.length === 0 ? (
        <div
          data-no-screenshots
          class="kelo-on-window flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed border-kelo-border p-12 text-kelo-text-muted"
        >
          <svg aria-hidden="true" viewBox="0 0 24 24" class="h-10 w-10 fill-none stroke-current" stroke-width="1.6">
            <rect x="3" y="5" width="18" height="14" rx="2" />
            <circle cx="9" cy="10" r="2" />
            <path d="m21 16-5-5-9 8" />
          </svg>
          <p class="text-sm">{t("ui.noScreenshots")}</p>
        </div>
      ) : (
        <>
          <div class="grid grid-cols-2 gap-3 lg:grid-cols-4">
            {shown.items.map((item, index) => (
              <button
                key={item.id}
                type="button"
                data-screenshot={item.id}
                title={item.fileName}
                onClick={() => open(item)}
                class="kelo-screenshot-tile kelo-panel group flex flex-col overflow-hidden rounded-xl text-left hover:border-primary/60"
                style={{ animationDelay: `${Math.min(index, MAX_STAGGER) * 0.02}s` }}
              >
                <img src={item.dataUrl} alt="" loading="lazy" class="aspect-video w-full object-cover" />
                <span data-caption class="truncate px-3 py-2 text-xs text-kelo-text-muted">
                  {caption(item)}
                </span>
              </button>
            ))}
          </div>
          <Pager page={shown.page} pageCount={shown.pageCount} onPage={setPage} />
        </>
      )}
      {opened ? <ScreenshotViewer item={opened} onClose={() => open(null)} /> : null}
    </section>
  );
}
