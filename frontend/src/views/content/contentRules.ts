// The content browser's rules: kinds, the target instance, the search arguments, categories,
// order and counts, provider pages and the shortened description.
import type { GameVersionEntry, InstanceMetadata } from "../../bridge/records";

export const CONTENT_KINDS = [
  { value: "mod", label: "ui.mods" },
  { value: "modpack", label: "ui.modpacks" },
  { value: "resourcepack", label: "ui.resourcePacks" },
  { value: "shader", label: "ui.shaders" },
] as const;

export type BrowseKind = (typeof CONTENT_KINDS)[number]["value"];
export type Provider = "modrinth" | "curseforge";
export type SortOrder = "relevance" | "downloads" | "name";

export const SORT_ORDERS: readonly { value: SortOrder; label: string }[] = [
  { value: "relevance", label: "ui.relevance" },
  { value: "downloads", label: "ui.mostDownloads" },
  { value: "name", label: "ui.name" },
];

export const HITS_PAGE_SIZE = 6;
export const SEARCH_LIMIT = 50;
export const SEARCH_DEBOUNCE_MS = 350;
const MAX_CATEGORIES = 14;
const BODY_LIMIT = 700;

const MODRINTH_SITE = "https://modrinth.com";
const CURSEFORGE_SITE = "https://www.curseforge.com";

export interface ContentHit {
  id: string;
  provider: string;
  slug: string;
  name: string;
  author: string;
  description: string;
  icon_url: string;
  categories: string[];
  downloads: number;
  follows: number;
}

export interface ProjectDetails {
  name?: string;
  slug?: string;
  description?: string;
  body?: string;
  categories?: string[];
  downloads?: number;
  followers?: number;
}

const text = (v: unknown) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const count = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const texts = (v: unknown) => (Array.isArray(v) ? v.filter((c): c is string => typeof c === "string") : []);

// The hits of a search answer; a missing list is an empty one.
export function readHits(answer: unknown): ContentHit[] {
  const hits = (answer as { hits?: unknown } | null)?.hits;
  if (!Array.isArray(hits)) return [];
  return hits.map((h: Record<string, unknown>) => ({
    id: text(h.id),
    provider: text(h.provider),
    slug: text(h.slug),
    name: text(h.name),
    author: text(h.author),
    description: text(h.description),
    icon_url: text(h.icon_url),
    categories: texts(h.categories),
    downloads: count(h.downloads),
    follows: count(h.follows),
  }));
}

export function readDetails(answer: unknown): ProjectDetails | null {
  if (!answer || typeof answer !== "object") return null;
  const a = answer as Record<string, unknown>;
  return {
    name: typeof a.name === "string" ? a.name : undefined,
    slug: typeof a.slug === "string" ? a.slug : undefined,
    description: typeof a.description === "string" ? a.description : undefined,
    body: typeof a.body === "string" ? a.body : undefined,
    categories: Array.isArray(a.categories) ? texts(a.categories) : undefined,
    downloads: typeof a.downloads === "number" ? a.downloads : undefined,
    followers: typeof a.followers === "number" ? a.followers : undefined,
  };
}

// The selected version when it is an installed instance, else the first installed instance.
export function targetInstance(selectedVersionId: string | null | undefined, versions: readonly GameVersionEntry[]) {
  const local = versions.filter((v) => v.isLocal);
  return local.find((v) => v.id === selectedVersionId)?.id ?? local[0]?.id ?? null;
}

export interface SearchChoice {
  provider: Provider;
  kind: BrowseKind;
  query: string;
  sort: SortOrder;
}

// The arguments of `content_search`: modpacks ignore the target, only mods send its loader.
export function searchArguments(
  choice: SearchChoice,
  metadata: Pick<InstanceMetadata, "game_version" | "loader"> | null,
) {
  return {
    provider: choice.provider,
    kind: choice.kind,
    query: choice.query,
    gameVersion: choice.kind === "modpack" ? "" : (metadata?.game_version ?? ""),
    loader: choice.kind === "mod" ? (metadata?.loader ?? "") : "",
    offset: 0,
    limit: SEARCH_LIMIT,
    sort: choice.sort,
  };
}

// "all" and the first 14 distinct categories in the order met.
export function categoryList(hits: readonly ContentHit[]): string[] {
  const seen = new Set<string>();
  for (const hit of hits) {
    for (const category of hit.categories) {
      if (seen.size >= MAX_CATEGORIES) break;
      seen.add(category);
    }
  }
  return ["all", ...seen];
}

export function shownHits(hits: readonly ContentHit[], category: string, sort: SortOrder): ContentHit[] {
  const kept = category === "all" ? [...hits] : hits.filter((h) => h.categories.includes(category));
  if (sort === "downloads") kept.sort((a, b) => b.downloads - a.downloads);
  else if (sort === "name") kept.sort((a, b) => a.name.localeCompare(b.name));
  return kept;
}

export function formatCount(n: number): string {
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(1)}M`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}K`;
  return String(n);
}

const CURSEFORGE_SECTIONS: Record<string, string> = {
  mod: "mc-mods",
  modpack: "modpacks",
  resourcepack: "texture-packs",
};

export function providerProjectUrl(provider: string, kind: string, slug: string): string {
  const path = encodeURIComponent(slug);
  if (provider === "modrinth") return `${MODRINTH_SITE}/${kind}/${path}`;
  return `${CURSEFORGE_SITE}/minecraft/${CURSEFORGE_SECTIONS[kind] ?? "shaders"}/${path}`;
}

// The body without markdown marks and runs of white space, cut at 700 characters.
export function shortBody(body: string): string {
  const clean = body
    .replace(/[#>*_`~-]/g, "")
    .replace(/\s+/g, " ")
    .trim();
  const chars = [...clean];
  return chars.length > BODY_LIMIT ? `${chars.slice(0, BODY_LIMIT).join("")}…` : clean;
}
