// The management screens in Chromium against the loopback test host and a fake content
// service: search, open a project, install a mod into an instance and remove it; change a
// setting on every tab and read launcher_state.json; add a skin; page through screenshots.
// It also times typing a query until its 50 hits show and prints the figure.
//   node e2e/manage_flow.mjs <kelo-testhost> <screenshot folder>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { deflateSync } from "node:zlib";
import { chromium } from "playwright-core";

const [testhostArg, screenshotDir] = process.argv.slice(2);
const testhostPath = testhostArg && resolve(testhostArg);
const STEP_TIMEOUT_MS = 30_000;
const INSTANCE = "e2e-fabric";

const ENDPOINT_KEYS = [
  "api",
  "manifest",
  "libraries",
  "resources",
  "session_server",
  "skin_images",
  "skins_by_name",
  "forge_files",
  "forge_maven",
  "neoforge_maven",
  "fabric_meta",
  "fabric_maven",
  "quilt_meta",
  "quilt_maven",
  "adoptium",
  "gpu_driver",
];

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// A PNG of the given size in one colour, made here so no sample file is needed.
function png(width, height, [r, g, b, a] = [160, 40, 40, 255]) {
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

function searchHits(query) {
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

// The maker's content service and every other outside service: the content routes answer
// from fixtures, everything else with 503. It counts the searches it answered.
async function startOutsideServer() {
  const seen = { searches: [] };
  const server = createServer((request, response) => {
    request.resume();
    const url = new URL(request.url, "http://127.0.0.1");
    const json = (value) => {
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(JSON.stringify(value));
    };
    if (url.pathname === "/launcher/content/search") {
      seen.searches.push(Object.fromEntries(url.searchParams));
      return json(searchHits(url.searchParams.get("query") ?? ""));
    }
    if (url.pathname === "/launcher/content/project") {
      return json({
        name: "Sodium",
        slug: "sodium",
        description: "A rendering engine",
        body: `# Sodium\n\n${"Fast. ".repeat(200)}`,
        categories: ["optimization"],
        downloads: 1_000_000,
        followers: 2_500,
      });
    }
    if (url.pathname === "/launcher/content/versions") {
      const base = `http://127.0.0.1:${server.address().port}`;
      return json({
        versions: [
          {
            id: "v-1",
            name: "Sodium 0.6",
            version_number: "0.6.0",
            download_url: `${base}/files/sodium.jar`,
            file_name: "sodium-0.6.0.jar",
            sha1: MOD_SHA1,
          },
        ],
      });
    }
    if (url.pathname === "/files/sodium.jar") {
      response.writeHead(200, { "Content-Type": "application/java-archive" });
      return response.end(MOD_JAR);
    }
    response.writeHead(503, { "Content-Type": "text/plain" });
    response.end("unavailable");
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return { server, seen };
}

function startTestHost(root, endpointsFile) {
  const home = join(root, "home");
  mkdirSync(home);
  const dataDir = join(root, "data");
  const child = spawn(testhostPath, ["--data-dir", dataDir, "--port", "0", "--endpoints", endpointsFile], {
    cwd: root,
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local/share"),
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const origin = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const match = /^listening on (127\.0\.0\.1:\d+)$/.exec(line);
      if (match) resolve(`http://${match[1]}`);
      else reject(new Error(`unexpected first line from the test host: ${line}`));
      lines.on("line", (more) => console.log(`[testhost] ${more}`));
    });
    child.once("error", reject);
    child.once("exit", (code, signal) => reject(new Error(`test host ended early (${code ?? signal})`)));
  });
  return { child, dataDir, origin };
}

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

function readJsonOrNull(path) {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
}

async function waitFor(what, check, timeoutMs = STEP_TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = check();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function invokeInPage(page, command, args) {
  return page.evaluate(
    async ({ command, args }) => {
      const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      return response.json();
    },
    { command, args },
  );
}

// An installed Fabric instance and screenshots of the data folder and of the instance.
function seedDataFolder(dataDir) {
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

const view = (page, name) => page.locator(`[data-shown-view="${name}"] [data-view="${name}"]`);

async function openView(page, name) {
  await page.locator(`[data-topbar="${name}"]`).click();
  await view(page, name).waitFor({ state: "visible" });
}

async function closeView(page, name) {
  await view(page, name).locator("[data-view-close]").click();
  await view(page, "dashboard").waitFor({ state: "visible" });
}

test("the management screens work through the test host", { timeout: 240_000 }, async () => {
  assert.ok(testhostArg && screenshotDir, "usage: manage_flow.mjs <kelo-testhost> <screenshot folder>");
  mkdirSync(screenshotDir, { recursive: true });
  const root = mkdtempSync(join(tmpdir(), "kelo-e2e-manage-"));
  let outside;
  let host;
  let context;
  try {
    outside = await startOutsideServer();
    const outsideBase = `http://127.0.0.1:${outside.server.address().port}`;
    const endpointsFile = join(root, "endpoints.json");
    writeFileSync(endpointsFile, JSON.stringify(Object.fromEntries(ENDPOINT_KEYS.map((k) => [k, outsideBase]))));
    seedDataFolder(join(root, "data"));

    host = startTestHost(root, endpointsFile);
    const origin = await host.origin;

    context = await chromium.launchPersistentContext(join(root, "profile"), {
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: CHROMIUM_ARGS,
      viewport: { width: 1400, height: 900 },
    });
    const blocked = [];
    const skinPng = png(64, 64);
    await context.route("**/*", (route) => {
      const url = new URL(route.request().url());
      // The page's own requests to the maker's service and the skin images, answered here.
      if (url.origin === origin && url.pathname.startsWith("/api/")) {
        return route.fulfill({ status: 200, contentType: "application/json", body: "{}" });
      }
      if (url.origin === origin && url.pathname.startsWith("/skin-images/")) {
        return route.fulfill({ status: 200, contentType: "image/png", body: skinPng });
      }
      if (url.hostname === "127.0.0.1") return route.continue();
      blocked.push(url.href);
      return route.abort("blockedbyclient");
    });
    const pageErrors = [];
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(STEP_TIMEOUT_MS);
    page.on("pageerror", (error) => pageErrors.push(String(error)));

    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    const selected = await invokeInPage(page, "select_version", { id: INSTANCE });
    assert.equal(selected.ok, true, JSON.stringify(selected));
    await page.reload();
    await view(page, "dashboard").waitFor();

    // Content: search, open a project, install into the instance, see it listed, remove it.
    await openView(page, "content");
    const content = view(page, "content");
    await content
      .locator(`[data-target]`)
      .filter({ hasText: `${INSTANCE} · Minecraft 1.21.1 · fabric` })
      .waitFor();
    await content.locator("[data-hit]").first().waitFor();
    assert.equal(await content.locator("[data-hit]").count(), 6);
    await content.locator("[data-pager]").filter({ hasText: "Page 1 of 9" }).waitFor();

    // Typing a query until its hits show, timed in the page; the answer's own time is read
    // from the content service's side as the time of the search request's round trip.
    const searchesBefore = outside.seen.searches.length;
    await content.locator("[data-search]").click();
    const typed = await page
      .evaluate(async () => {
        const field = document.querySelector("[data-search]");
        const started = performance.now();
        field.value = "Iris";
        field.dispatchEvent(new InputEvent("input", { bubbles: true, data: "Iris", inputType: "insertText" }));
        const deadline = started + 8_000;
        await new Promise((resolve, reject) => {
          const check = () => {
            const first = document.querySelector("[data-hit] .truncate");
            if (first?.textContent === "Iris result 0") resolve();
            else if (performance.now() > deadline) reject(new Error(`the hits did not show: ${first?.textContent}`));
            else requestAnimationFrame(check);
          };
          check();
        });
        const shown = performance.now();
        const call = performance
          .getEntriesByType("resource")
          .filter((e) => e.name.includes("/ipc/content_search") && e.startTime >= started)
          .at(-1);
        return { total: shown - started, sent: call ? call.startTime - started : 0, answer: call?.duration ?? 0 };
      })
      .catch(async (error) => {
        const names = await page.evaluate(() =>
          [...document.querySelectorAll("[data-hit]")].map((e) => e.textContent.slice(0, 30)),
        );
        await page.screenshot({ path: join(screenshotDir, "content-failed.png") });
        throw new Error(
          `${error.message}; searches: ${JSON.stringify(outside.seen.searches.map((s) => s.query))}; shown: ${names}`,
        );
      });
    await waitFor("the typed search at the service", () => outside.seen.searches.length > searchesBefore);
    assert.equal(outside.seen.searches.at(-1).query, "Iris");
    const overhead = typed.total - typed.answer - 350;
    console.log(
      `typing to 50 hits: ${typed.total.toFixed(0)} ms = 350 ms debounce + ${typed.answer.toFixed(0)} ms back end + ${overhead.toFixed(0)} ms interface`,
    );

    await content.locator("[data-hit=sodium]").click();
    await content.locator("[data-project=sodium] h2").filter({ hasText: "Sodium" }).waitFor();
    assert.match(await content.locator("[data-project-body]").textContent(), /…$/);
    await page.screenshot({ path: join(screenshotDir, "content-project.png") });
    await content.locator("[data-project=sodium] [data-install]").click();
    await content.locator("[data-project=sodium] [data-install]").filter({ hasText: "Installed" }).waitFor();
    const manifest = readJsonOrNull(join(host.dataDir, "instances", INSTANCE, ".kelo", "content.json"));
    assert.ok(JSON.stringify(manifest).includes("sodium-0.6.0.jar"), JSON.stringify(manifest));
    readFileSync(join(host.dataDir, "instances", INSTANCE, "mods", "sodium-0.6.0.jar"));

    await content.locator('[data-segment="installed"]').filter({ hasText: "Instalados (1)" }).click();
    await content.locator('[data-installed="sodium-0.6.0.jar"]').waitFor();
    await page.screenshot({ path: join(screenshotDir, "content-installed.png") });
    await content.locator('[data-installed="sodium-0.6.0.jar"] [data-remove]').click();
    await content.getByText("No content installed in this instance.").waitFor();
    await content.locator('[data-segment="browse"]').click();
    await content.locator("[data-hit]").first().waitFor();
    await page.screenshot({ path: join(screenshotDir, "content-browse.png") });
    await closeView(page, "content");

    // Settings: one change on every tab, each kept in launcher_state.json.
    await openView(page, "settings");
    const settings = view(page, "settings");
    const sw = (key) => settings.locator(`[data-setting="${key}"] [role="switch"]`);
    const steps = [
      ["appearance", () => settings.locator('[data-theme-option="LIGHT"]').click(), (s) => s.theme === "LIGHT"],
      ["features", () => sw("showFilesTab").click(), (s) => s.showFilesTab === false],
      ["behavior", () => sw("compactMode").click(), (s) => s.compactMode === true],
      ["language", () => settings.locator('[data-language="SPANISH"]').click(), (s) => s.language === "SPANISH"],
      ["java", () => settings.locator("[data-apply-aikar]").click(), (s) => s.jvmArguments.startsWith("-XX:+UseG1GC")],
      ["window", () => settings.locator('[data-preset="1280x720"]').click(), (s) => s.screenWidth === 1280],
      [
        "hooks",
        () => settings.locator('[data-setting="wrapperCommand"] input').fill("gamemoderun"),
        (s) => s.wrapperCommand === "gamemoderun",
      ],
      [
        "resources",
        () => settings.locator('[data-setting="maxConcurrentWrites"] input').fill("7"),
        (s) => s.maxConcurrentWrites === 7,
      ],
    ];
    const stateFile = join(host.dataDir, "launcher_state.json");
    for (const [tab, change, kept] of steps) {
      await settings.locator(`[data-tab="${tab}"]`).click();
      await settings.locator(`[data-tab-panel="${tab}"]`).waitFor();
      await change();
      await waitFor(`the ${tab} change in launcher_state.json`, () => {
        const saved = readJsonOrNull(stateFile);
        return saved && kept(saved) ? saved : null;
      });
      if (tab === "resources") {
        await settings.locator("[data-storage-total]").filter({ hasNotText: "—" }).waitFor();
        await settings.locator("[data-verify]").click();
        await settings.locator("[data-storage-status]").waitFor();
      }
      await page.screenshot({ path: join(screenshotDir, `settings-${tab}.png`) });
    }
    await settings.locator('[data-tab="appearance"]').click();
    await settings.locator('[data-theme-option="DARK"]').click();
    await settings.locator('[data-tab="language"]').click();
    await settings.locator('[data-language="ENGLISH"]').click();
    await waitFor("theme and language back", () => {
      const saved = readJsonOrNull(stateFile);
      return saved?.theme === "DARK" && saved?.language === "ENGLISH";
    });
    await closeView(page, "settings");

    // Skins: an offline profile, a skin from a file saved to the wardrobe and applied.
    const added = await invokeInPage(page, "add_offline_profile", { username: "Steve" });
    assert.equal(added.ok, true, JSON.stringify(added));
    await invokeInPage(page, "select_profile", { id: added.value[0].id });
    await page.reload();
    await view(page, "dashboard").waitFor();
    await openView(page, "skins");
    const skins = view(page, "skins");
    const skinFile = join(root, "my.skin.png");
    writeFileSync(skinFile, skinPng);
    await skins.locator("[data-skin-file]").setInputFiles(skinFile);
    await skins.locator("[data-skin-error], [data-skin-success]").first().waitFor();
    await skins.locator("[data-saved-skin] span").filter({ hasText: "my.skin" }).waitFor();
    const wardrobe = readJsonOrNull(join(host.dataDir, "wardrobe.json"));
    assert.ok(JSON.stringify(wardrobe).includes('"my.skin"'), JSON.stringify(wardrobe));
    const outcome = await skins.locator("[data-skin-error], [data-skin-success]").first().textContent();
    console.log(`applying the uploaded skin: ${outcome}`);
    await page.screenshot({ path: join(screenshotDir, "skins.png") });
    await closeView(page, "skins");

    // Screenshots: ten across the data folder and the instance, eight on the first page.
    await openView(page, "screenshots");
    const shots = view(page, "screenshots");
    await shots.locator("[data-screenshot]").first().waitFor();
    assert.equal(await shots.locator("[data-screenshot]").count(), 8);
    await page.screenshot({ path: join(screenshotDir, "screenshots.png") });
    await shots.locator("[data-pager-next]").click();
    await shots.locator("[data-pager]").filter({ hasText: "Page 2 of 2" }).waitFor();
    assert.equal(await shots.locator("[data-screenshot]").count(), 2);
    const captions = await shots.locator("[data-caption]").allTextContents();
    assert.ok(
      captions.every((c) => c.includes("_10.00.00.png")),
      captions.join(", "),
    );
    await shots.locator("[data-screenshot]").first().click();
    await page.locator("[data-screenshot-viewer] img").waitFor();
    await page.screenshot({ path: join(screenshotDir, "screenshot-viewer.png") });
    await page.locator("[data-viewer-close]").click();
    await closeView(page, "screenshots");

    if (blocked.length > 0) console.log(`blocked outside requests: ${blocked.join(", ")}`);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context?.close().catch(() => {});
    if (host) await stopProcess(host.child);
    if (outside) {
      outside.server.closeAllConnections();
      await new Promise((resolve) => outside.server.close(resolve));
    }
    rmSync(root, { recursive: true, force: true });
  }
});
