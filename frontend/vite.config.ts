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

// The outside addresses of the play area; each may be set from the environment.
const links = {
  website: process.env.KELO_WEBSITE_URL ?? "https://halvex.net",
  chat: process.env.KELO_CHAT_URL ?? "https://discord.gg/halvex",
  status: process.env.KELO_STATUS_URL ?? "https://status.halvex.net",
  hostingName: process.env.KELO_HOSTING_NAME ?? "Halvex Hosting",
  hostingSite: process.env.KELO_HOSTING_URL ?? "https://hosting.halvex.net",
  hostingPanel: process.env.KELO_HOSTING_PANEL_URL ?? "https://panel.hosting.halvex.net",
  avatars: process.env.KELO_AVATARS_URL ?? "https://crafatar.com",
};

export default defineConfig({
  base: "./",
  plugins: [rasteriseArt(), preact(), tailwindcss(), shipLicences()],
  define: {
    __KELO_LINKS__: JSON.stringify(links),
    __KELO_WEBSITE_URL__: JSON.stringify(links.website),
    __KELO_AD_SCRIPT_HOST__: JSON.stringify(process.env.KELO_AD_SCRIPT_HOST ?? "https://ads.kelolauncher.com"),
    __KELO_AD_PLACEMENT_KEY__: JSON.stringify(process.env.KELO_AD_PLACEMENT_KEY ?? "5f0c9e2a7b3d41e8a6c2f9d0b4e7a1c3"),
  },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
  test: {
    globals: true,
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "e2e/**/*.test.mjs"],
    setupFiles: ["src/testSetup.ts"],
  },
});
