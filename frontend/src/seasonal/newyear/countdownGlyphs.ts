// The countdown's digits drawn once each into a canvas, with the stacked gold shadows beneath
// them. As text, each of a digit's shadows was drawn anew with the glyph on every repaint of the
// countdown's box (a view changing under it, a band reaching it); a canvas copies its pixels.
import { useEffect, useState } from "preact/hooks";
import { pixelRatio } from "../frameLoop";
import { type TextLook, useTextLook } from "../textLook";

export const DIGIT_FONT_PX = 64;
export const DIGIT_FONT = `900 ${DIGIT_FONT_PX}px "Orbitron", sans-serif`;
// A digit's box: 0.78 em wide, one line of line-height 1.
export const DIGIT_BOX = { width: 0.78 * DIGIT_FONT_PX, height: DIGIT_FONT_PX };
// Room round the box for the glyph's ink and its shadows, in CSS pixels.
export const GLYPH_MARGIN_PX = 12;
// A digit's look: its face, and its text-shadow from the top one down (offset downwards and
// colour), the extruded shadow beneath the face.
export interface DigitLook {
  face: string;
  shadows: readonly (readonly [number, string])[];
}

export const DIGIT_LOOKS: Readonly<Record<TextLook, DigitLook>> = {
  bright: {
    face: "#ffd36b",
    shadows: [
      [1, "#d99a2b"],
      [2, "#c2841f"],
      [3, "#a86c15"],
      [4, "#8c560d"],
      [5, "#6f4208"],
      [7, "rgba(0, 0, 0, 0.45)"],
    ],
  },
  // The same gold deepened, over a darker extrusion.
  deep: {
    face: "#a66f00",
    shadows: [
      [1, "#7f5203"],
      [2, "#6d4503"],
      [3, "#5b3902"],
      [4, "#4a2e02"],
      [5, "#3a2401"],
      [7, "rgba(0, 0, 0, 0.45)"],
    ],
  },
};

export type Glyphs = ReadonlyMap<string, HTMLCanvasElement>;

// The baseline's distance from the top of a line as high as the font's size, as the engine lays it
// out: the line's half leading, rounded down, above the font's ascent.
export function baselineY(ascent: number, descent: number, lineHeight = DIGIT_FONT_PX): number {
  return Math.floor((lineHeight - (ascent + descent)) / 2) + ascent;
}

// One digit centred in its box, its shadows drawn first and lowest first, at `ratio` canvas pixels
// per CSS pixel.
export function drawGlyph(canvas: HTMLCanvasElement, digit: string, ratio: number, look: DigitLook): void {
  const width = DIGIT_BOX.width + 2 * GLYPH_MARGIN_PX;
  const height = DIGIT_BOX.height + 2 * GLYPH_MARGIN_PX;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.font = DIGIT_FONT;
  ctx.textAlign = "center";
  ctx.textBaseline = "alphabetic";
  const metrics = ctx.measureText(digit);
  const x = GLYPH_MARGIN_PX + DIGIT_BOX.width / 2;
  const y = GLYPH_MARGIN_PX + baselineY(metrics.fontBoundingBoxAscent, metrics.fontBoundingBoxDescent);
  for (const [offset, colour] of [...look.shadows].reverse()) {
    ctx.fillStyle = colour;
    ctx.fillText(digit, x, y + offset);
  }
  ctx.fillStyle = look.face;
  ctx.fillText(digit, x, y);
}

function drawGlyphs(ratio: number, look: TextLook): Glyphs {
  const glyphs = new Map<string, HTMLCanvasElement>();
  for (const digit of "0123456789") {
    const canvas = document.createElement("canvas");
    drawGlyph(canvas, digit, ratio, DIGIT_LOOKS[look]);
    glyphs.set(digit, canvas);
  }
  return glyphs;
}

// The ten digits drawn in the theme's look, once the font has loaded (null before, or if it never
// does: the digits then stay text), and again when the pixel ratio or the look changes.
export function useGlyphs(): Glyphs | null {
  const look = useTextLook();
  const [glyphs, setGlyphs] = useState<{ ratio: number; look: TextLook; glyphs: Glyphs } | null>(null);
  useEffect(() => {
    let live = true;
    let loaded = false;
    const draw = () => {
      if (!live || !loaded) return;
      const ratio = pixelRatio();
      setGlyphs((current) =>
        current?.ratio === ratio && current.look === look ? current : { ratio, look, glyphs: drawGlyphs(ratio, look) },
      );
    };
    document.fonts?.load(DIGIT_FONT).then(
      (faces) => {
        loaded = faces.length > 0;
        draw();
      },
      () => {},
    );
    window.addEventListener("resize", draw);
    return () => {
      live = false;
      window.removeEventListener("resize", draw);
    };
  }, [look]);
  // Until the new look is drawn the last one stays.
  return glyphs?.glyphs ?? null;
}
