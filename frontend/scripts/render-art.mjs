// Rasterises the interface's own SVG artwork (art/) into generated/art/ with
// rsvg-convert and cwebp, at the sizes the interface shows them. Skips what is current.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const source = join(root, "art");
const target = join(root, "generated", "art");

const flags = join(root, "node_modules", "flag-icons", "flags", "4x3");

// name, output format, width, height, and the source when it is not art/<name>.svg
const artwork = [
  ["logo", "png", 96, 96],
  // The window's picture and the character come in the sizes of common screens: the page decodes
  // the smallest that covers the screen it is on (decoding costs by the pixel), and as PNG, which
  // the engine decodes faster than WebP for such flat drawings.
  ["window-background", "png", 1536, 1024],
  ["window-background-1296", "png", 1296, 864, join(source, "window-background.svg")],
  ["character", "png", 1024, 1536],
  ["character-1152", "png", 768, 1152, join(source, "character.svg")],
  ["character-768", "png", 512, 768, join(source, "character.svg")],
  // The top bar shows its icons at 28 px and the community tiles theirs at up to about 90 px:
  // twice that covers a doubled pixel ratio, and nothing larger is decoded.
  ["icon-screenshots", "webp", 64, 64],
  ["icon-skins", "webp", 64, 64],
  ["icon-content", "webp", 64, 64],
  ["icon-settings", "webp", 64, 64],
  ["icon-account", "webp", 64, 64],
  ["link-website", "webp", 192, 192],
  ["link-chat", "webp", 192, 192],
  ["link-hosting", "webp", 192, 192],
  ["link-status", "webp", 192, 192],
  // The language flags show at up to 28 x 21 px. As pictures an SVG each would be a document of
  // its own in the engine, ten of them on the first-run welcome.
  ...["us", "fr", "de", "tr", "ru", "cn", "jp", "in", "es", "pt"].map((code) => [
    `flag-${code}`,
    "png",
    56,
    42,
    join(flags, `${code}.svg`),
  ]),
];

function run(tool, args) {
  try {
    execFileSync(tool, args, { stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    const detail =
      error.code === "ENOENT"
        ? `${tool} is not installed (run scripts/install-deps.sh)`
        : String(error.stderr || error.message);
    throw new Error(`render-art: ${detail}`);
  }
}

// Returns how many images it rendered.
export function renderArt() {
  const scriptTime = statSync(fileURLToPath(import.meta.url)).mtimeMs;
  mkdirSync(target, { recursive: true });
  const scratch = mkdtempSync(join(tmpdir(), "kelo-art-"));
  let rendered = 0;
  try {
    for (const [name, format, width, height, from] of artwork) {
      const svg = from ?? join(source, `${name}.svg`);
      const out = join(target, `${name}.${format}`);
      if (existsSync(out) && statSync(out).mtimeMs > Math.max(statSync(svg).mtimeMs, scriptTime)) continue;
      const png = format === "png" ? out : join(scratch, `${name}.png`);
      run("rsvg-convert", ["-w", String(width), "-h", String(height), "-f", "png", "-o", png, svg]);
      if (format === "webp") run("cwebp", ["-quiet", "-q", "88", "-alpha_q", "100", png, "-o", out]);
      rendered += 1;
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  return rendered;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  try {
    const rendered = renderArt();
    if (rendered > 0) console.log(`render-art: ${rendered} image(s) rendered`);
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
