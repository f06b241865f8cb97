import { useEffect, useRef } from "preact/hooks";
import { SegmentedControl } from "../../components/SegmentedControl";
import { ViewHeader } from "../../components/ViewHeader";
import { useTranslation } from "../../i18n";
import { useApiStatusStore } from "../../stores/apiStatusStore";
import { useLauncherStore } from "../../stores/launcherStore";
import type { ViewProps } from "../viewProps";
import { BrowseTab } from "./components/BrowseTab";
import { InstalledList } from "./components/InstalledList";
import { ProjectView } from "./components/ProjectView";
import { type ContentHit, targetInstance } from "./contentRules";
import { type ContentTab, useContentStore } from "./contentStore";

export function ContentView({ onBack }: ViewProps) {
  const t = useTranslation();
  const available = useApiStatusStore((s) => s.available);
  const selected = useLauncherStore((s) => s.state?.selectedVersionId ?? null);
  const versions = useLauncherStore((s) => s.versions);
  const target = targetInstance(selected, versions);
  const s = useContentStore();
  const firstSearch = useRef(true);

  useEffect(() => {
    const store = useContentStore.getState();
    store.reset();
    void store.loadConfig();
    return () => store.reset();
  }, []);

  useEffect(() => {
    void useContentStore.getState().setTarget(target);
  }, [target]);

  useEffect(() => {
    const store = useContentStore.getState();
    if (!available) {
      store.clearResults();
      return;
    }
    // A search still waiting is dropped when a project opens, the tab changes, or the target
    // is being read.
    if (store.tab !== "browse" || store.project || !s.targetReady) {
      store.cancelScheduledSearch();
      return;
    }
    store.scheduleSearch(firstSearch.current);
    firstSearch.current = false;
  }, [available, s.tab, s.project, s.provider, s.kind, s.query, s.metadata, s.sort, s.targetReady]);

  const installedIds = new Set(s.installed.map((e) => e.project_id));
  const install = async (hit: ContentHit) => {
    if (await useContentStore.getState().install(hit)) onBack();
  };
  const metadata = s.metadata;
  return (
    <section data-view="content" class="flex flex-col gap-4">
      <ViewHeader title="content.title" subtitle="content.subtitle" onClose={onBack} />
      <div class="flex flex-wrap items-center gap-3">
        <SegmentedControl<ContentTab>
          label={t("content.title")}
          segments={[
            { value: "browse", label: "Descubrir" },
            {
              value: "installed",
              label: `Instalados ${s.installed.length > 0 ? `(${s.installed.length})` : ""}`.trim(),
            },
          ]}
          value={s.tab}
          onChange={s.setTab}
        />
        {target ? (
          <span
            data-target
            class="rounded-lg border border-kelo-border bg-kelo-muted px-3 py-1.5 text-xs text-kelo-text"
          >
            {target}
            {metadata?.game_version ? ` · Minecraft ${metadata.game_version}` : ""}
            {metadata?.game_version && metadata.loader && metadata.loader !== "vanilla" ? ` · ${metadata.loader}` : ""}
          </span>
        ) : (
          <>
            <span
              data-target="none"
              class="kelo-on-window rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-1.5 text-xs text-kelo-warning"
            >
              {t("ui.noLocalInstance")}
            </span>
            <span class="kelo-on-window text-xs text-kelo-text-muted">{t("ui.selectInstanceHint")}</span>
          </>
        )}
      </div>
      {s.error ? (
        <div
          role="alert"
          data-content-error
          class="kelo-on-window rounded-xl border border-destructive/50 bg-red-950/80 p-3 text-sm text-kelo-danger"
        >
          {s.error}
        </div>
      ) : null}
      {s.project ? (
        <ProjectView
          hit={s.project}
          installed={installedIds.has(s.project.id)}
          onInstall={() => void install(s.project!)}
        />
      ) : s.tab === "installed" ? (
        <InstalledList />
      ) : (
        <BrowseTab available={available} installedIds={installedIds} onInstall={(hit) => void install(hit)} />
      )}
    </section>
  );
}
