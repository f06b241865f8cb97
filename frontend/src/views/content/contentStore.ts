// The content browser's own state and its calls to the content commands. Started afresh each
// time the view opens.
import { errorText, invoke, invokeOrDefault } from "../../bridge";
import type { ContentEntry, InstanceMetadata } from "../../bridge/records";
import { t } from "../../i18n";
import { useApiStatusStore } from "../../stores/apiStatusStore";
import { createStore } from "../../stores/createStore";
import { useLauncherStore } from "../../stores/launcherStore";
import {
  type BrowseKind,
  type ContentHit,
  type ProjectDetails,
  type Provider,
  readDetails,
  readHits,
  SEARCH_DEBOUNCE_MS,
  type SortOrder,
  searchArguments,
} from "./contentRules";

export type ContentTab = "browse" | "installed";

interface ContentData {
  provider: Provider;
  kind: BrowseKind;
  query: string;
  hits: ContentHit[];
  target: string | null;
  metadata: InstanceMetadata | null;
  // The target's metadata has been read (or there is no target): searches wait for it, so
  // that none goes out without the target's game version and loader.
  targetReady: boolean;
  installed: ContentEntry[];
  searching: boolean;
  // The hit id or file name of the install or removal under way.
  busy: string | null;
  error: string;
  curseforgeAllowed: boolean;
  tab: ContentTab;
  sort: SortOrder;
  category: string;
  project: ContentHit | null;
  details: ProjectDetails | null;
  detailsLoading: boolean;
  page: number;
}

export interface ContentStore extends ContentData {
  reset(): void;
  loadConfig(): Promise<void>;
  setTarget(target: string | null): Promise<void>;
  choose(patch: Partial<Pick<ContentData, "provider" | "kind" | "query" | "sort" | "category">>): void;
  setPage(page: number): void;
  setTab(tab: ContentTab): void;
  search(): Promise<void>;
  // The first search of an opening runs at once, later ones after the debounce.
  scheduleSearch(immediate: boolean): void;
  cancelScheduledSearch(): void;
  clearResults(): void;
  openProject(hit: ContentHit): Promise<void>;
  closeProject(): void;
  // Resolves true when a modpack install made a new instance and the view should close.
  install(hit: ContentHit): Promise<boolean>;
  remove(entry: ContentEntry): Promise<void>;
}

const INITIAL: ContentData = {
  provider: "modrinth",
  kind: "mod",
  query: "",
  hits: [],
  target: null,
  metadata: null,
  targetReady: false,
  installed: [],
  searching: false,
  busy: null,
  error: "",
  curseforgeAllowed: true,
  tab: "browse",
  sort: "downloads",
  category: "all",
  project: null,
  details: null,
  detailsLoading: false,
  page: 1,
};

// Answers are tied to their request: only the newest search, target and project may land.
let searchSeq = 0;
let targetSeq = 0;
let projectSeq = 0;
let timer: ReturnType<typeof setTimeout> | undefined;

const available = () => useApiStatusStore.getState().available;

export const useContentStore = createStore<ContentStore>((set, get) => {
  const loadInstalled = async (target: string) => {
    const list = await invokeOrDefault("list_installed_content", { instanceId: target }, [] as ContentEntry[]);
    if (get().target === target) set({ installed: Array.isArray(list) ? list : [] });
  };

  return {
    ...INITIAL,

    reset() {
      get().cancelScheduledSearch();
      searchSeq++;
      targetSeq++;
      projectSeq++;
      set({ ...INITIAL });
    },

    async loadConfig() {
      let allowed = false;
      try {
        const config = (await invoke("get_launcher_config")) as { features?: { curseforge?: unknown } } | null;
        allowed = config?.features?.curseforge === true;
      } catch {
        allowed = false;
      }
      set(allowed ? { curseforgeAllowed: true } : { curseforgeAllowed: false, provider: "modrinth" });
    },

    async setTarget(target) {
      const seq = ++targetSeq;
      if (!target) {
        set({ target, metadata: null, installed: [], targetReady: true });
        return;
      }
      set({ target, targetReady: false });
      const metadata = await invokeOrDefault("get_instance_metadata", { instanceId: target }, null);
      if (seq !== targetSeq) return;
      const before = get().metadata;
      const moved = before?.game_version !== metadata?.game_version || before?.loader !== metadata?.loader;
      set(moved ? { metadata, targetReady: true, page: 1 } : { metadata, targetReady: true });
      await loadInstalled(target);
    },

    choose(patch) {
      const reset: Partial<ContentData> = { page: 1 };
      if ((patch.provider && patch.provider !== get().provider) || (patch.kind && patch.kind !== get().kind)) {
        Object.assign(reset, { category: "all", project: null, details: null });
      }
      set({ ...patch, ...reset });
    },

    setPage: (page) => set({ page }),

    setTab: (tab) => set({ tab, project: null, details: null }),

    async search() {
      const seq = ++searchSeq;
      if (!available()) {
        set({ hits: [], searching: false });
        return;
      }
      set({ searching: true, error: "" });
      const s = get();
      try {
        const answer = await invoke("content_search", searchArguments(s, s.metadata));
        if (seq === searchSeq) set({ hits: readHits(answer) });
      } catch (error) {
        if (seq === searchSeq) set({ error: errorText(error), hits: [] });
      } finally {
        if (seq === searchSeq) set({ searching: false });
      }
    },

    scheduleSearch(immediate) {
      get().cancelScheduledSearch();
      if (immediate) {
        void get().search();
        return;
      }
      timer = setTimeout(() => {
        timer = undefined;
        void get().search();
      }, SEARCH_DEBOUNCE_MS);
    },

    cancelScheduledSearch() {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    },

    clearResults() {
      get().cancelScheduledSearch();
      searchSeq++;
      set({ hits: [], error: "", searching: false });
    },

    async openProject(hit) {
      if (!available()) return;
      const seq = ++projectSeq;
      set({ project: hit, details: null, detailsLoading: true });
      const answer = await invokeOrDefault("content_project", { provider: hit.provider, projectId: hit.id }, null);
      if (seq !== projectSeq) return;
      set({ details: readDetails(answer), detailsLoading: false });
    },

    closeProject() {
      projectSeq++;
      set({ project: null, details: null, detailsLoading: false });
    },

    async install(hit) {
      if (!available()) return false;
      const { kind, target } = get();
      if (kind === "modpack") {
        set({ busy: hit.id, error: "" });
        try {
          const id = await invoke("install_modpack", { provider: hit.provider, projectId: hit.id, versionId: null });
          const launcher = useLauncherStore.getState();
          await launcher.fetchVersions();
          if (id) await launcher.selectVersion(id);
          return true;
        } catch (error) {
          set({ error: errorText(error) });
          return false;
        } finally {
          set({ busy: null });
        }
      }
      if (!target) {
        set({ error: t("content.noInstances") });
        return false;
      }
      set({ busy: hit.id, error: "" });
      try {
        await invoke("install_content", {
          instanceId: target,
          provider: hit.provider,
          projectId: hit.id,
          versionId: null,
          kind,
        });
        await loadInstalled(target);
      } catch (error) {
        set({ error: errorText(error) });
      } finally {
        set({ busy: null });
      }
      return false;
    },

    async remove(entry) {
      const { target } = get();
      if (!target) return;
      set({ busy: entry.file_name, error: "" });
      try {
        await invoke("remove_installed_content", { instanceId: target, kind: entry.kind, fileName: entry.file_name });
        await loadInstalled(target);
      } catch (error) {
        set({ error: errorText(error) });
      } finally {
        set({ busy: null });
      }
    },
  };
});
