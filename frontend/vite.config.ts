import { readFileSync } from "node:fs";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";
import tailwindcss from "@tailwindcss/vite";
// @ts-expect-error plain script without types
import { renderArt } from "./scripts/render-art.mjs";

// Licence texts of the fonts and flags that the bundle carries.
const licences: Record<string, string> = {
  "orbitron.txt": "node_modules/@fontsource/orbitron/LICENSE",
  "geist.txt": "node_modules/@fontsource-variable/geist/LICENSE",
  "flag-icons.txt": "node_modules/flag-icons/LICENSE",
  "great-vibes.txt": "node_modules/@fontsource/great-vibes/LICENSE",
};

function shipLicences(): Plugin {
  return {
    name: "kelo-ship-licences",
    apply: "build",
    generateBundle() {
      for (const [name, path] of Object.entries(licences)) {
        this.emitFile({ type: "asset", fileName: `licenses/${name}`, source: readFileSync(path) });
      }
    },
  };
}

// The own artwork is rasterised before anything imports it.
function rasteriseArt(): Plugin {
  return {
    name: "kelo-rasterise-art",
    buildStart() {
      renderArt();
    },
  };
}

export default defineConfig({
  base: "./",
  plugins: [rasteriseArt(), preact(), tailwindcss(), shipLicences()],
  define: {
    __KELO_API_BASE_URL__: JSON.stringify(process.env.KELO_API_BASE_URL ?? "https://api.kelolauncher.com"),
  },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
  test: {
    globals: true,
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
