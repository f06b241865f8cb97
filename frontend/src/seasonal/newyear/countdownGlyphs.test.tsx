import { readFileSync } from "node:fs";
import { join } from "node:path";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Countdown } from "./Countdown";
import { baselineY, DIGIT_BOX, DIGIT_FONT_PX, DIGIT_LOOKS, drawGlyph, GLYPH_MARGIN_PX } from "./countdownGlyphs";
import { countdownParts } from "./countdownSteps";

let drawn: { text: string; x: number; y: number; fill: unknown }[] = [];

// A 2D context that records the text it fills, with the font's metrics as the engine gives them.
function textContext() {
  const state = { fillStyle: "" as unknown, font: "", textAlign: "", textBaseline: "" };
  return Object.assign(state, {
    setTransform: () => {},
    drawImage: () => {},
    measureText: () => ({ fontBoundingBoxAscent: 65, fontBoundingBoxDescent: 16, width: 53 }),
    fillText: (text: string, x: number, y: number) => void drawn.push({ text, x, y, fill: state.fillStyle }),
  });
}

let container: HTMLDivElement;

beforeEach(() => {
  drawn = [];
  container = document.createElement("div");
  document.body.appendChild(container);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
    () => textContext() as unknown as CanvasRenderingContext2D,
  );
});

afterEach(() => {
  render(null, container);
  container.remove();
  vi.restoreAllMocks();
  Reflect.deleteProperty(document, "fonts");
  delete document.documentElement.dataset.theme;
});

describe("the countdown's drawn digits", () => {
  it.each([
    // Orbitron's ascent and descent at 64 px: the half leading -8.5 is laid out as -9.
    { ascent: 65, descent: 16, baseline: 56 },
    { ascent: 50, descent: 14, baseline: 50 },
    { ascent: 48, descent: 13, baseline: 49 },
  ])("puts the baseline where the engine lays it: $ascent + $descent in 64 px at $baseline", (m) => {
    expect(baselineY(m.ascent, m.descent)).toBe(m.baseline);
  });

  it("draws a digit's shadows lowest first, then the glyph over them, centred in its box", () => {
    const canvas = document.createElement("canvas");
    drawGlyph(canvas, "7", 2, DIGIT_LOOKS.bright);
    expect([canvas.width, canvas.height]).toEqual([Math.round((49.92 + 24) * 2), (64 + 24) * 2]);
    const x = GLYPH_MARGIN_PX + 49.92 / 2;
    const y = GLYPH_MARGIN_PX + 56;
    expect(drawn.map((d) => [d.text, d.x, d.y - y])).toEqual([7, 5, 4, 3, 2, 1, 0].map((dy) => ["7", x, dy]));
    expect(drawn[0]!.fill).toBe("rgba(0, 0, 0, 0.45)");
    expect(drawn.at(-1)!.fill).toBe(DIGIT_LOOKS.bright.face);
  });

  async function shown(load: () => Promise<unknown[]>) {
    Object.defineProperty(document, "fonts", { value: { load }, configurable: true });
    await act(async () => {
      render(
        <Countdown phase="counter" leftMs={(3 * 3600 + 59 * 60 + 58) * 1000} parts={countdownParts()} />,
        container,
      );
    });
    await act(async () => {});
    return [...container.querySelectorAll(".countdown-digit")].map(
      (d) => `${d.textContent}${d.querySelector("canvas") ? "*" : ""}${d.hasAttribute("data-drawn") ? "d" : ""}`,
    );
  }

  it("shows each digit by its drawn glyph once the font has loaded, its text kept for the box", async () => {
    expect(await shown(() => Promise.resolve([{}]))).toEqual(["0*d", "0*d", "0*d", "3*d", "5*d", "9*d", "5*d", "8*d"]);
  });

  it.each([
    { theme: "dark", look: DIGIT_LOOKS.bright },
    { theme: "oled", look: DIGIT_LOOKS.bright },
    { theme: "light", look: DIGIT_LOOKS.deep },
  ])("draws the digits in the $theme theme's look, and again when the theme changes", async ({ theme, look }) => {
    document.documentElement.dataset.theme = theme === "light" ? "dark" : "light";
    await shown(() => Promise.resolve([{}]));
    drawn = [];
    await act(async () => {
      document.documentElement.dataset.theme = theme;
    });
    await act(async () => {});
    // Each digit's glyph: its shadows, then its face.
    const glyphs = [...Array(10).keys()].map((i) => drawn.slice(i * 7, (i + 1) * 7).map((d) => d.fill));
    expect(glyphs).toEqual(Array(10).fill([...[...look.shadows].reverse().map(([, colour]) => colour), look.face]));
  });

  it.each([
    { what: "the font does not load", load: () => Promise.reject(new Error("offline")) },
    { what: "no face matches", load: () => Promise.resolve([]) },
  ])("keeps the digits as text when $what", async ({ load }) => {
    expect(await shown(load)).toEqual(["0", "0", "0", "3", "5", "9", "5", "8"]);
  });

  it.each([
    { look: "bright", rule: ".countdown-digit {" },
    { look: "deep", rule: ':root[data-theme="light"] .countdown-digit:not([data-drawn]) {' },
  ] as const)("draws the $look digits as the stylesheet sets their text, which shows until the font is in", (c) => {
    const css = readFileSync(join(__dirname, "..", "seasonal.css"), "utf8");
    const from = css.indexOf(`\n${c.rule}`);
    expect(from).toBeGreaterThanOrEqual(0);
    const rule = css.slice(from, css.indexOf("}", from));
    const value = (name: string) =>
      new RegExp(`\\n  ${name}:\\s*([^;]+);`).exec(rule)?.[1]?.replace(/\s+/g, " ").trim();
    if (c.look === "bright") {
      expect(value("font-size")).toBe(`${DIGIT_FONT_PX}px`);
      expect(value("font-weight")).toBe("900");
      expect(value("line-height")).toBe(String(DIGIT_BOX.height / DIGIT_FONT_PX));
      expect(value("width")).toBe(`${DIGIT_BOX.width / DIGIT_FONT_PX}em`);
    }
    const look = DIGIT_LOOKS[c.look];
    expect(value("color")).toBe(look.face);
    expect(value("text-shadow")).toBe(look.shadows.map(([dy, colour]) => `0 ${dy}px 0 ${colour}`).join(", "));
  });
});
