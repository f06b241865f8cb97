import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  Reflect.deleteProperty(window, "__KELO_PAINTING__");
  vi.resetModules();
});

describe("the painting switch", () => {
  it.each([
    { said: "processor", painting: "processor" },
    { said: "gpu", painting: "gpu" },
    { said: "PROCESSOR", painting: "gpu" },
    { said: undefined, painting: "gpu" },
  ])("reads the shell's note $said as $painting", async ({ said, painting }) => {
    const { readPainting } = await import("./painting");
    expect(readPainting({ __KELO_PAINTING__: said })).toBe(painting);
  });

  it("answers from the note the page started with, whatever is written later", async () => {
    window.__KELO_PAINTING__ = "processor";
    const { paintsOnProcessor } = await import("./painting");
    expect(paintsOnProcessor()).toBe(true);
    window.__KELO_PAINTING__ = "gpu";
    expect(paintsOnProcessor()).toBe(true);
  });

  it("is the only reader of the shell's note and of nothing else about painting", async () => {
    const { readdirSync, readFileSync, statSync } = await import("node:fs");
    const { join, relative } = await import("node:path");
    const top = join(__dirname, "..");
    const sources: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name)) sources.push(path);
      }
    };
    walk(top);
    const readers = sources
      .filter((path) => /__KELO_PAINTING__|__KELO_BACKDROP_BLUR__|dataset\.backdrop/.test(readFileSync(path, "utf8")))
      .map((path) => relative(top, path));
    expect(readers.sort()).toEqual(["app/backdrop.ts", "window/painting.ts"]);
  });
});
