import type { ComponentChildren } from "preact";
import { Pager } from "../../../components/Pager";
import { pageOf } from "../../../components/paging";
import { Spinner } from "../../../components/Spinner";
import { useTranslation } from "../../../i18n";
import {
  CONTENT_KINDS,
  type ContentHit,
  categoryList,
  HITS_PAGE_SIZE,
  type Provider,
  SORT_ORDERS,
  type SortOrder,
  shownHits,
  type BrowseKind,
} from "../contentRules";
import { useContentStore } from "../contentStore";
import { ContentCard } from "./ContentCard";

interface BrowseTabProps {
  available: boolean;
  installedIds: Set<string>;
  onInstall: (hit: ContentHit) => void;
}

function Select(props: {
  label: string;
  name: string;
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
  children: ComponentChildren;
}) {
  return (
    <select
      aria-label={props.label}
      data-select={props.name}
      value={props.value}
      disabled={props.disabled}
      onChange={(event) => props.onChange((event.currentTarget as HTMLSelectElement).value)}
      class="min-w-0 rounded-lg border border-kelo-border bg-kelo-muted px-3 py-2 text-sm text-kelo-text outline-none focus:border-primary disabled:opacity-50"
    >
      {props.children}
    </select>
  );
}

export function BrowseTab({ available, installedIds, onInstall }: BrowseTabProps) {
  const t = useTranslation();
  const s = useContentStore();
  const categories = categoryList(s.hits);
  const filtered = shownHits(s.hits, s.category, s.sort);
  const page = pageOf(filtered, s.page, HITS_PAGE_SIZE);

  return (
    <div class="flex flex-col gap-4">
      {!available ? (
        // On the theme's own panel colour, whatever part of the window's picture lies behind.
        <div data-offline class="overflow-hidden rounded-2xl border border-amber-500/40 bg-kelo-panel">
          <div class="bg-amber-500/10 p-4 text-sm text-kelo-warning">
            <div class="font-semibold">{t("ui.offlineMode")}</div>
            <div>{t("content.offline")}</div>
          </div>
        </div>
      ) : null}
      <div class="grid grid-cols-2 gap-2 md:grid-cols-4">
        <Select
          name="provider"
          label={t("ui.provider")}
          value={s.provider}
          disabled={!available}
          onChange={(v) => s.choose({ provider: v as Provider })}
        >
          <option value="modrinth">Modrinth</option>
          <option value="curseforge" disabled={!s.curseforgeAllowed}>
            CurseForge
          </option>
        </Select>
        <Select
          name="kind"
          label={t("ui.contentType")}
          value={s.kind}
          disabled={!available}
          onChange={(v) => s.choose({ kind: v as BrowseKind })}
        >
          {CONTENT_KINDS.map((k) => (
            <option key={k.value} value={k.value}>
              {t(k.label)}
            </option>
          ))}
        </Select>
        <Select name="category" label={t("ui.category")} value={s.category} onChange={(v) => s.choose({ category: v })}>
          {categories.map((c) => (
            <option key={c} value={c}>
              {c === "all" ? t("ui.all") : c}
            </option>
          ))}
        </Select>
        <Select name="sort" label={t("ui.sort")} value={s.sort} onChange={(v) => s.choose({ sort: v as SortOrder })}>
          {SORT_ORDERS.map((o) => (
            <option key={o.value} value={o.value}>
              {t(o.label)}
            </option>
          ))}
        </Select>
      </div>
      <form
        class="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          s.scheduleSearch(true);
        }}
      >
        <input
          type="search"
          data-search
          value={s.query}
          placeholder={t("content.search")}
          onInput={(event) => s.choose({ query: (event.currentTarget as HTMLInputElement).value })}
          class="min-w-0 flex-1 rounded-lg border border-kelo-border bg-kelo-muted px-3 py-2 text-sm text-kelo-text outline-none focus:border-primary"
        />
        <button
          type="submit"
          data-search-submit
          disabled={s.searching || !available}
          class="rounded-lg bg-primary px-4 py-2 text-sm font-semibold text-white hover:bg-accent disabled:cursor-not-allowed disabled:opacity-50"
        >
          {available ? t("content.searchButton") : t("ui.unavailable")}
        </button>
      </form>
      <div class="flex items-center gap-3 self-start rounded-lg border border-kelo-border bg-kelo-panel px-3 py-1 text-sm text-kelo-text-muted">
        <span data-result-count>{t("ui.results", { count: filtered.length })}</span>
        {s.searching ? (
          <span class="flex items-center gap-1.5">
            <Spinner class="h-3! w-3!" /> Buscando...
          </span>
        ) : null}
      </div>
      {s.searching && s.hits.length === 0 ? (
        <div class="flex justify-center py-12 text-kelo-text-muted">
          <Spinner class="h-8! w-8!" />
        </div>
      ) : filtered.length === 0 ? (
        <p data-search-empty class="kelo-panel rounded-2xl p-8 text-center text-sm text-kelo-text-muted">
          {available ? t("content.searchEmpty") : t("content.offline")}
        </p>
      ) : (
        <div class="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {page.items.map((hit) => {
            const installed = installedIds.has(hit.id);
            return (
              <ContentCard
                key={`${hit.provider}:${hit.id}`}
                hit={hit}
                installed={installed}
                installing={s.busy === hit.id}
                installDisabled={!available || !s.target || s.busy !== null || installed}
                onOpen={() => void s.openProject(hit)}
                onInstall={() => onInstall(hit)}
              />
            );
          })}
        </div>
      )}
      <Pager page={page.page} pageCount={page.pageCount} onPage={s.setPage} />
    </div>
  );
}
