import { describe, expect, it } from "vitest";
import { pageOf } from "../../components/paging";
import { version } from "../../stores/testFixtures";
import {
  type ContentHit,
  categoryList,
  formatCount,
  HITS_PAGE_SIZE,
  providerProjectUrl,
  readHits,
  searchArguments,
  shortBody,
  shownHits,
  targetInstance,
} from "./contentRules";

function hit(id: string, patch: Partial<ContentHit> = {}): ContentHit {
  return {
    id,
    provider: "modrinth",
    slug: id,
    name: id,
    author: "",
    description: "",
    icon_url: "",
    categories: [],
    downloads: 0,
    follows: 0,
    ...patch,
  };
}

describe("search arguments by kind", () => {
  const metadata = { game_version: "1.21.1", loader: "fabric" };
  it.each([
    ["mod", "1.21.1", "fabric"],
    ["resourcepack", "1.21.1", ""],
    ["shader", "1.21.1", ""],
    ["modpack", "", ""],
  ] as const)("%s sends version %j and loader %j", (kind, gameVersion, loader) => {
    expect(searchArguments({ provider: "modrinth", kind, query: "sodium", sort: "downloads" }, metadata)).toEqual({
      provider: "modrinth",
      kind,
      query: "sodium",
      gameVersion,
      loader,
      offset: 0,
      limit: 50,
      sort: "downloads",
    });
  });

  it("sends empty version and loader without target metadata", () => {
    const args = searchArguments({ provider: "curseforge", kind: "mod", query: "", sort: "name" }, null);
    expect([args.gameVersion, args.loader]).toEqual(["", ""]);
  });
});

describe("target instance", () => {
  const versions = [version("1.21.1"), version("fabric-a", true), version("forge-b", true)];
  it.each([
    ["the selected installed instance", "forge-b", "forge-b"],
    ["the first instance when a download is selected", "1.21.1", "fabric-a"],
    ["the first instance when nothing is selected", null, "fabric-a"],
  ])("%s", (_name, selected, expected) => {
    expect(targetInstance(selected, versions)).toBe(expected);
  });

  it("is none without installed instances", () => {
    expect(targetInstance("1.21.1", [version("1.21.1")])).toBeNull();
  });
});

describe("categories, order and pages", () => {
  it("pages 13 hits as 6, 6 and 1", () => {
    const hits = Array.from({ length: 13 }, (_, i) => hit(`h${i}`));
    expect([1, 2, 3].map((p) => pageOf(hits, p, HITS_PAGE_SIZE).items.length)).toEqual([6, 6, 1]);
    expect(pageOf(hits, 1, HITS_PAGE_SIZE).pageCount).toBe(3);
  });

  it("holds page 3 to page 1 of 1 when a category leaves 2 hits", () => {
    const hits = Array.from({ length: 13 }, (_, i) => hit(`h${i}`, { categories: i < 2 ? ["magic"] : ["tech"] }));
    const filtered = shownHits(hits, "magic", "relevance");
    expect(pageOf(filtered, 3, HITS_PAGE_SIZE)).toMatchObject({ page: 1, pageCount: 1 });
    expect(pageOf([], 2, HITS_PAGE_SIZE)).toMatchObject({ page: 1, pageCount: 1, items: [] });
  });

  it("lists all and the first 14 distinct categories in the order met", () => {
    const hits = [
      hit("a", { categories: ["x", "y"] }),
      hit("b", { categories: ["y", "z"] }),
      hit("c", { categories: Array.from({ length: 20 }, (_, i) => `c${i}`) }),
    ];
    const list = categoryList(hits);
    expect(list.slice(0, 5)).toEqual(["all", "x", "y", "z", "c0"]);
    expect(list).toHaveLength(15);
  });

  it.each([
    ["downloads", ["b", "c", "a"]],
    ["name", ["a", "b", "c"]],
    ["relevance", ["c", "a", "b"]],
  ] as const)("orders by %s", (sort, ids) => {
    const hits = [hit("c", { downloads: 5 }), hit("a", { downloads: 1 }), hit("b", { downloads: 9 })];
    expect(shownHits(hits, "all", sort).map((h) => h.id)).toEqual(ids);
  });
});

describe("formatCount", () => {
  it.each([
    [999, "999"],
    [1000, "1.0K"],
    [1234, "1.2K"],
    [999_999, "1000.0K"],
    [1_000_000, "1.0M"],
    [2_500_000, "2.5M"],
  ])("%d reads %s", (n, text) => {
    expect(formatCount(n)).toBe(text);
  });
});

describe("long description", () => {
  it.each([
    ["700 characters stay whole", "a".repeat(700), "a".repeat(700)],
    ["701 characters are cut with an ellipsis", "b".repeat(701), `${"b".repeat(700)}…`],
    ["marks and runs of white space go", "# Title\n\n> *bold* _it_ `code` ~x~ - item", "Title bold it code x item"],
    ["marks do not count towards the limit", `${"-".repeat(50)}${"c".repeat(700)}`, "c".repeat(700)],
  ])("%s", (_name, body, shown) => {
    expect(shortBody(body)).toBe(shown);
  });
});

describe("provider pages", () => {
  it.each([
    ["modrinth", "mod", "sodium", "https://modrinth.com/mod/sodium"],
    ["modrinth", "shader", "bsl", "https://modrinth.com/shader/bsl"],
    ["curseforge", "mod", "jei", "https://www.curseforge.com/minecraft/mc-mods/jei"],
    ["curseforge", "modpack", "rlcraft", "https://www.curseforge.com/minecraft/modpacks/rlcraft"],
    ["curseforge", "resourcepack", "faithful", "https://www.curseforge.com/minecraft/texture-packs/faithful"],
    ["curseforge", "shader", "bsl", "https://www.curseforge.com/minecraft/shaders/bsl"],
  ])("%s %s %s", (provider, kind, slug, url) => {
    expect(providerProjectUrl(provider, kind, slug)).toBe(url);
  });
});

describe("search answers", () => {
  it("reads a missing hit list as empty and fills missing fields", () => {
    expect(readHits({})).toEqual([]);
    expect(readHits(null)).toEqual([]);
    expect(readHits({ hits: [{ id: 7, name: "X" }] })[0]).toMatchObject({
      id: "7",
      name: "X",
      categories: [],
      downloads: 0,
    });
  });
});
