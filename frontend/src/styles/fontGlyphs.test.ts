// Every character of the ten translation tables is drawn, and drawn right, by the fonts that show
// it. For each character the heading and the body font stacks pick a bundled face as the engine
// does (the first family whose face covers it by its unicode-range and has it in its character
// map); that face must draw an outline for it, and a letter with one accent above must draw the
// accent as the font's own spacing accent (a tilde as its "~"). A character no bundled face has
// must belong to a script the stack hands to a named system family.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { create, type Font, type Glyph } from "fontkit";
import { describe, expect, it } from "vitest";
import { de } from "../i18n/locales/de";
import { en } from "../i18n/locales/en";
import { es } from "../i18n/locales/es";
import { fr } from "../i18n/locales/fr";
import { hi } from "../i18n/locales/hi";
import { ja } from "../i18n/locales/ja";
import { pt } from "../i18n/locales/pt";
import { ru } from "../i18n/locales/ru";
import { tr } from "../i18n/locales/tr";
import { zh } from "../i18n/locales/zh";

const root = join(__dirname, "../..");
const TABLES = { de, en, es, fr, hi, ja, pt, ru, tr, zh };

interface Face {
  family: string;
  file: string;
  ranges: [number, number][];
  font: Font;
}

// The @font-face rules (normal style) of a stylesheet and of the stylesheets it imports.
function facesOf(sheet: string): Face[] {
  const css = readFileSync(sheet, "utf8");
  const faces: Face[] = [];
  for (const [, imported] of css.matchAll(/@import "([^"]+\.css)";/g)) {
    const path = imported!.startsWith(".") ? join(dirname(sheet), imported!) : join(root, "node_modules", imported!);
    faces.push(...facesOf(path));
  }
  for (const [, body] of css.matchAll(/@font-face\s*{([^}]*)}/g)) {
    if (/font-style:\s*italic/.test(body!)) continue;
    const family = /font-family:\s*['"]?([^;'"]+)/.exec(body!)?.[1] ?? "";
    const url = /url\(['"]?([^)'"]+\.woff2)/.exec(body!)?.[1] ?? "";
    const range = /unicode-range:\s*([^;]+)/.exec(body!)?.[1];
    const ranges: [number, number][] = range
      ? range.split(",").map((part) => {
          const [from, to] = part.trim().replace(/^U\+/i, "").split("-");
          return [Number.parseInt(from!, 16), Number.parseInt(to ?? from!, 16)];
        })
      : [[0, 0x10ffff]];
    const file = join(dirname(sheet), url);
    faces.push({ family, file, ranges, font: create(readFileSync(file)) as Font });
  }
  return faces;
}

const faces = facesOf(join(root, "src/styles/index.css"));

// A font stack of the theme, as its families.
function stack(name: string): string[] {
  const css = readFileSync(join(root, "src/styles/index.css"), "utf8");
  const value = new RegExp(`--font-${name}:([^;]+);`).exec(css)?.[1] ?? "";
  return value.split(",").map((family) => family.trim().replace(/^["']|["']$/g, ""));
}

const covers = (face: Face, code: number) =>
  face.ranges.some(([from, to]) => code >= from && code <= to) && face.font.hasGlyphForCodePoint(code);

// The bundled faces that draw the character: every weight of the first family that has it.
function drawingFaces(families: string[], code: number): Face[] {
  for (const family of families) {
    const found = faces.filter((face) => face.family === family && covers(face, code));
    if (found.length > 0) return found;
  }
  return [];
}

// Scripts that no bundled font carries, and the system family each stack must name for them.
const SYSTEM_FAMILIES: [RegExp, string][] = [
  [/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\u3000-\u303f\uff00-\uffef\u30fc]/u, "Noto Sans CJK SC"],
  [/[\p{Script=Devanagari}\u0964\u0965]/u, "Noto Sans Devanagari"],
];

// Spacing forms of the accents that sit clear above their letter, the first the font has.
const SPACING_ACCENTS: Record<number, number[]> = {
  768: [0x60], // grave
  769: [0xb4], // acute
  770: [0x5e, 0x2c6], // circumflex
  771: [0x7e, 0x2dc], // tilde
  772: [0xaf, 0x2c9], // macron
  774: [0x2d8], // breve
  775: [0x2d9], // dot above
  776: [0xa8], // dieresis
  778: [0x2da], // ring
  779: [0x2dd], // double acute
  780: [0x2c7], // caron
};
// Letters whose accent takes the place of their own dot.
const DOTLESS: Record<string, number> = { i: 0x131, j: 0x237 };

type Point = [number, number];

// A glyph's outline as closed polygons (curves flattened).
function polygons(glyph: Glyph): Point[][] {
  const out: Point[][] = [];
  let current: Point[] = [];
  let at: Point = [0, 0];
  const curve = (points: Point[]) => {
    const [p0, ...rest] = [at, ...points];
    for (let step = 1; step <= 8; step++) {
      const t = step / 8;
      let layer = [p0!, ...rest];
      while (layer.length > 1)
        layer = layer
          .slice(1)
          .map((p, i): Point => [layer[i]![0] + (p[0] - layer[i]![0]) * t, layer[i]![1] + (p[1] - layer[i]![1]) * t]);
      current.push(layer[0]!);
    }
    at = points[points.length - 1]!;
  };
  for (const { command, args } of glyph.path.commands) {
    const points: Point[] = [];
    for (let i = 0; i + 1 < args.length; i += 2) points.push([args[i]!, args[i + 1]!]);
    if (command === "moveTo") {
      if (current.length > 2) out.push(current);
      current = [points[0]!];
      at = points[0]!;
    } else if (command === "lineTo") {
      current.push(points[0]!);
      at = points[0]!;
    } else if (command === "quadraticCurveTo" || command === "bezierCurveTo") {
      curve(points);
    }
  }
  if (current.length > 2) out.push(current);
  return out;
}

const bounds = (shape: Point[][]) => {
  const xs = shape.flat().map((p) => p[0]);
  const ys = shape.flat().map((p) => p[1]);
  return { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) };
};

const GRID = 48;

// The shape scaled into its bounding box and sampled on a grid (even-odd fill), row 0 at the top.
function raster(shape: Point[][]): boolean[][] {
  const box = bounds(shape);
  const rows: boolean[][] = [];
  for (let row = 0; row < GRID; row++) {
    const y = box.maxY - ((row + 0.5) / GRID) * (box.maxY - box.minY);
    const cells: boolean[] = [];
    for (let column = 0; column < GRID; column++) {
      const x = box.minX + ((column + 0.5) / GRID) * (box.maxX - box.minX);
      let inside = false;
      for (const polygon of shape) {
        for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
          const [xi, yi] = polygon[i]!;
          const [xj, yj] = polygon[j]!;
          if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
        }
      }
      cells.push(inside);
    }
    rows.push(cells);
  }
  return rows;
}

// How often the shape's middle line (halfway between its upper and lower edge in each column)
// turns from rising to falling or back, read from left to right: a tilde's turns twice, an
// acute's never. Each run of inked columns counts on its own; a turn counts once the line has
// gone back by a tenth of the height.
function turns(shape: Point[][]): number {
  const grid = raster(shape);
  let total = 0;
  let direction = 0;
  let extreme: number | null = null;
  for (let column = 0; column < GRID; column++) {
    const inked = grid.map((cells, row) => (cells[column] ? row : -1)).filter((row) => row >= 0);
    if (inked.length === 0) {
      direction = 0;
      extreme = null;
      continue;
    }
    const middle = (inked[0]! + inked[inked.length - 1]!) / 2;
    if (extreme === null) {
      extreme = middle;
      continue;
    }
    const moved = middle - extreme;
    if (direction !== 0 && Math.sign(moved) === direction) {
      extreme = middle;
    } else if (Math.abs(moved) >= GRID / 10) {
      if (direction !== 0) total++;
      direction = Math.sign(moved);
      extreme = middle;
    }
  }
  return total;
}

// What is wrong with how the face draws the character, or null.
function fault(face: Face, character: string): string | null {
  const code = character.codePointAt(0)!;
  const glyph = face.font.glyphForCodePoint(code);
  if (/\s/u.test(character)) return null;
  const shape = polygons(glyph);
  if (shape.length === 0) return "no outline";
  const [base, ...marks] = [...character.normalize("NFD")];
  if (marks.length !== 1 || !base) return null;
  const mark = marks[0]!.codePointAt(0)!;
  const spacing = SPACING_ACCENTS[mark]?.find((c) => face.font.hasGlyphForCodePoint(c));
  if (spacing === undefined) return null;
  const baseCode = DOTLESS[base] ?? base.codePointAt(0)!;
  if (!face.font.hasGlyphForCodePoint(baseCode)) return null;
  const baseTop = bounds(polygons(face.font.glyphForCodePoint(baseCode))).maxY;
  // The accent: the contours wholly above the letter.
  const accent = shape.filter((polygon) => bounds([polygon]).minY > baseTop);
  if (accent.length === 0) return `no accent above the letter (U+${mark.toString(16).padStart(4, "0")})`;
  const drawn = turns(accent);
  const meant = turns(polygons(face.font.glyphForCodePoint(spacing)));
  return drawn !== meant
    ? `its accent's middle line turns ${drawn} times, that of "${String.fromCodePoint(spacing)}" ${meant}`
    : null;
}

function tableCharacters(): Map<string, string> {
  const seen = new Map<string, string>();
  const walk = (value: unknown, where: string) => {
    if (typeof value === "string") {
      for (const character of value) if (!seen.has(character)) seen.set(character, where);
    } else if (value && typeof value === "object") {
      for (const [key, inner] of Object.entries(value)) walk(inner, `${where}.${key}`);
    }
  };
  for (const [language, table] of Object.entries(TABLES)) walk(table, language);
  return seen;
}

describe("the fonts that draw the translation tables", () => {
  const characters = tableCharacters();

  it.each(["heading", "sans"])("the %s stack draws every character right", (name) => {
    const families = stack(name);
    const problems: string[] = [];
    for (const [character, where] of characters) {
      const code = character.codePointAt(0)!;
      const label = `"${character}" U+${code.toString(16).toUpperCase().padStart(4, "0")} (${where})`;
      const drawing = drawingFaces(families, code);
      if (drawing.length === 0) {
        if (/\s/u.test(character)) continue;
        const system = SYSTEM_FAMILIES.find(([script]) => script.test(character))?.[1];
        if (!system) problems.push(`${label}: no bundled font has it`);
        else if (!families.includes(system)) problems.push(`${label}: the stack names no ${system}`);
        continue;
      }
      for (const face of drawing) {
        const wrong = fault(face, character);
        if (wrong) problems.push(`${label} in ${face.file.slice(root.length + 1)}: ${wrong}`);
      }
    }
    expect(problems).toEqual([]);
  });
});
