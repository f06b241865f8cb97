// The version selector's three groups, and its fuzzy search on the version id.
import Fuse from "fuse.js";
import type { GameVersionEntry } from "../../bridge/records";

export type VersionGroupId = "installed" | "releases" | "snapshots";

export interface VersionGroup {
  id: VersionGroupId;
  heading: string; // translation key
  entries: GameVersionEntry[];
}

const HEADINGS: Record<VersionGroupId, string> = {
  installed: "version.installed",
  releases: "version.releases",
  snapshots: "version.snapshots",
};
const ORDER: readonly VersionGroupId[] = ["installed", "releases", "snapshots"];

export function groupOf(entry: GameVersionEntry): VersionGroupId {
  if (entry.isLocal) return "installed";
  return entry.type === "release" ? "releases" : "snapshots";
}

// The text of an entry in the list and on the closed selector.
export function entryLabel(entry: GameVersionEntry): string {
  return entry.isLocal && entry.name ? entry.name : entry.id;
}

// "old_beta" → "Old_beta": the type with its first letter capitalised.
export function typeLabel(type: string): string {
  return type.charAt(0).toUpperCase() + type.slice(1);
}

// The groups that have entries. Without a query: store order, groups in fixed order; with
// one: only matching entries, best first, and groups ordered by their best match.
export function versionGroups(versions: readonly GameVersionEntry[], query: string): VersionGroup[] {
  const text = query.trim();
  let ranked: GameVersionEntry[];
  if (text === "") {
    ranked = [...versions];
  } else {
    const fuse = new Fuse(versions as GameVersionEntry[], { keys: ["id"], threshold: 0.4, ignoreLocation: true });
    ranked = fuse.search(text).map((result) => result.item);
  }
  const groups = new Map<VersionGroupId, GameVersionEntry[]>();
  for (const entry of ranked) {
    const id = groupOf(entry);
    const list = groups.get(id) ?? [];
    list.push(entry);
    groups.set(id, list);
  }
  // A map keeps the order of first insertion, which is the order of each group's best match.
  const order = text === "" ? ORDER.filter((id) => groups.has(id)) : [...groups.keys()];
  return order.map((id) => ({ id, heading: HEADINGS[id], entries: groups.get(id) ?? [] }));
}

const FALLBACK_GAME_VERSIONS = ["1.21.4", "1.21.1", "1.20.4", "1.20.1", "1.19.2", "1.16.5", "1.12.2"];

// The game versions the create-instance dialog offers: the releases, else a fixed list.
export function offeredGameVersions(versions: readonly GameVersionEntry[]): string[] {
  const releases = versions.filter((v) => groupOf(v) === "releases").map((v) => v.id);
  return releases.length > 0 ? releases : [...FALLBACK_GAME_VERSIONS];
}

// The offered versions a loader supports, in the offered order, and the version to keep chosen.
export function loaderFilter(
  offered: readonly string[],
  supported: readonly string[],
  chosen: string | null,
): { versions: string[]; chosen: string | null } {
  const known = new Set(supported);
  const versions = offered.filter((v) => known.has(v));
  return { versions, chosen: chosen !== null && versions.includes(chosen) ? chosen : (versions[0] ?? null) };
}
