// The world of the browser flows and benchmarks: the loopback test host over a data folder
// with one Fabric instance and screenshots, a fake content service for the back end, and
// Chromium with the page's own outside requests answered here.
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import {
  startBrowser,
  startOutsideServer,
  startTestHost,
  stopProcess,
  stopServer,
  writeEndpoints,
} from "./harness.mjs";

export { invokeInPage, readJsonOrNull, STEP_TIMEOUT_MS, waitFor } from "./harness.mjs";

export const INSTANCE = "e2e-fabric";

// A PNG of the given size in one colour, made here so no sample file is needed.
export function png(width, height, [r, g, b, a] = [160, 40, 40, 255]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "ascii");
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rows.set([r, g, b, a], y * (width * 4 + 1) + 1 + x * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const MOD_JAR = Buffer.from("PK\u0005\u0006 not really a jar, but bytes with a known digest");
const MOD_SHA1 = createHash("sha1").update(MOD_JAR).digest("hex");

// The search the content service finds nothing for.
export const NO_HITS_QUERY = "nothing-matches-this";
// The project whose file does not match the digest the service gives for it.
export const BROKEN_PROJECT = "project-1";

export function searchHits(query) {
  if (query === NO_HITS_QUERY) return { hits: [] };
  const names = ["Sodium", "Lithium", "Iris Shaders", "Fabric API", "Mod Menu", "Cloth Config"];
  const hits = Array.from({ length: 50 }, (_, i) => {
    const name = i < names.length ? names[i] : `${names[i % names.length]} Addon ${i}`;
    return {
      id: i === 0 ? "sodium" : `project-${i}`,
      provider: "modrinth",
      slug: i === 0 ? "sodium" : `project-${i}`,
      name,
      author: "e2e",
      description: `${name} for the flow`,
      icon_url: "",
      categories: i % 2 ? ["optimization"] : ["utility", "library"],
      downloads: 1_000_000 - i * 1000,
      follows: 100 + i,
    };
  });
  if (query) for (const [i, hit] of hits.entries()) hit.name = `${query} result ${i}`;
  return { hits };
}

// The maker's content service: the content routes answer from fixtures, the harness answers
// everything else with 503. It counts the searches it answered.
async function startContentService() {
  const seen = { searches: [] };
  const outside = await startOutsideServer((_request, response, url, base) => {
    const json = (value) => {
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(JSON.stringify(value));
    };
    if (url.pathname === "/launcher/content/search") {
      seen.searches.push(Object.fromEntries(url.searchParams));
      json(searchHits(url.searchParams.get("query") ?? ""));
      return true;
    }
    if (url.pathname === "/launcher/content/project") {
      json({
        name: "Sodium",
        slug: "sodium",
        description: "A rendering engine",
        body: `# Sodium\n\n${"Fast. ".repeat(200)}`,
        categories: ["optimization"],
        downloads: 1_000_000,
        followers: 2_500,
      });
      return true;
    }
    if (url.pathname === "/launcher/content/versions") {
      json({
        versions: [
          {
            id: "v-1",
            name: "Sodium 0.6",
            version_number: "0.6.0",
            download_url: `${base}/files/sodium.jar`,
            file_name: "sodium-0.6.0.jar",
            sha1: url.searchParams.get("project_id") === BROKEN_PROJECT ? "0".repeat(40) : MOD_SHA1,
          },
        ],
      });
      return true;
    }
    if (url.pathname === "/files/sodium.jar") {
      response.writeHead(200, { "Content-Type": "application/java-archive" });
      response.end(MOD_JAR);
      return true;
    }
    return false;
  });
  return { ...outside, seen };
}

// An installed Fabric instance and screenshots of the data folder and of the instance.
export function seedDataFolder(dataDir) {
  const record = JSON.stringify({
    id: INSTANCE,
    name: INSTANCE,
    inheritsFrom: "1.21.1",
    gameVersion: "1.21.1",
    type: "custom",
    loader: "fabric",
    loaderVersion: "0.16.9",
  });
  mkdirSync(join(dataDir, "versions", INSTANCE), { recursive: true });
  writeFileSync(join(dataDir, "versions", INSTANCE, `${INSTANCE}.json`), record);
  mkdirSync(join(dataDir, "instances", INSTANCE, "mods"), { recursive: true });
  writeFileSync(join(dataDir, "instances", INSTANCE, "instance.json"), record);
  mkdirSync(join(dataDir, "screenshots"), { recursive: true });
  mkdirSync(join(dataDir, "instances", INSTANCE, "screenshots"), { recursive: true });
  const image = png(32, 18, [40, 90, 160, 255]);
  for (let i = 0; i < 6; i++) writeFileSync(join(dataDir, "screenshots", `2026-01-0${i + 1}_10.00.00.png`), image);
  for (let i = 0; i < 4; i++) {
    writeFileSync(join(dataDir, "instances", INSTANCE, "screenshots", `2026-02-0${i + 1}_10.00.00.png`), image);
  }
}

export const view = (page, name) => page.locator(`[data-shown-view="${name}"] [data-view="${name}"]`);

export async function openView(page, name) {
  await page.locator(`[data-topbar="${name}"]`).click();
  await view(page, name).waitFor({ state: "visible" });
}

export async function closeView(page, name) {
  await view(page, name).locator("[data-view-close]").click();
  await view(page, "dashboard").waitFor({ state: "visible" });
}

// Starts everything; `close` ends it and removes the folder.
export async function startWorld(testhostPath) {
  const root = mkdtempSync(join(tmpdir(), "kelo-e2e-manage-"));
  let outside;
  let host;
  let browser;
  const close = async () => {
    await browser?.context.close().catch(() => {});
    await stopProcess(host?.child);
    await stopServer(outside?.server);
    rmSync(root, { recursive: true, force: true });
  };
  try {
    outside = await startContentService();
    const endpointsFile = join(root, "endpoints.json");
    writeEndpoints(endpointsFile, outside.base);
    const dataDir = join(root, "data");
    seedDataFolder(dataDir);
    host = await startTestHost(testhostPath, root, dataDir, endpointsFile);
    const { origin } = host;
    const skinPng = png(64, 64);
    // The page's own requests to the maker's service and the skin images, answered here.
    browser = await startBrowser(root, {
      viewport: { width: 1400, height: 900 },
      answer: (url) => {
        if (url.origin !== origin) return null;
        if (url.pathname.startsWith("/api/")) return { status: 200, contentType: "application/json", body: "{}" };
        if (url.pathname.startsWith("/skin-images/")) return { status: 200, contentType: "image/png", body: skinPng };
        return null;
      },
    });
    const { context, page, blocked, pageErrors } = browser;
    return { root, outside, host, origin, context, page, blocked, pageErrors, skinPng, close };
  } catch (error) {
    await close();
    throw error;
  }
}
