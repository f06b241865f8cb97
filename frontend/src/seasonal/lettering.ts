// A written greeting's lettering drawn once into a canvas, shown through the pen's strokes while it
// is written and whole once the pen is done: repainting a canvas copies its pixels, where the
// script's large glyphs (through a mask of every stroke, as SVG) and the glow's blur were drawn anew
// on every frame whose band reached them.
import { rounded, swing } from "./curve";
import type { PenStroke, TextBox } from "./pen";

export interface LetteringLayout {
  text: string;
  // The drawing's own units (as the writing's viewBox), its text box and font size in them.
  width: number;
  height: number;
  box: TextBox;
  fontSize: number;
}

export const LETTERING_FONT = "'Great Vibes', cursive";
// The glow: the lettering blurred by this many CSS pixels, on a canvas that much larger each side.
export const GLOW_BLUR_PX = 7;
export const GLOW_MARGIN_PX = 3 * GLOW_BLUR_PX + 3;

// The style of a canvas laid over its box and `margin` CSS pixels past it on each side, for what is
// drawn beyond the box (a glow, shadows).
export function overhangStyle(margin: number): Record<string, string> {
  return {
    left: `-${margin}px`,
    top: `-${margin}px`,
    width: `calc(100% + ${2 * margin}px)`,
    height: `calc(100% + ${2 * margin}px)`,
  };
}

// Draws the lettering centred on the text box's width at 70 % of the height, stretched (glyphs and
// spacing) to the box's width; `fill` a colour or the gradient's stops across the box. With `glow`,
// only its blurred copy in that colour, in a canvas GLOW_MARGIN_PX larger on each side. `size` is
// the canvas's size in CSS pixels (by default as laid out).
export function drawLettering(
  canvas: HTMLCanvasElement,
  layout: LetteringLayout,
  fill: string | readonly (readonly [string, string])[],
  ratio: number,
  glow = false,
  size = { width: canvas.clientWidth, height: canvas.clientHeight },
): void {
  const margin = glow ? GLOW_MARGIN_PX : 0;
  const { width: cssWidth, height: cssHeight } = size;
  canvas.width = Math.max(1, Math.round(cssWidth * ratio));
  canvas.height = Math.max(1, Math.round(cssHeight * ratio));
  const ctx = canvas.getContext("2d");
  if (!ctx || cssWidth <= 2 * margin) return;
  const scale = ((cssWidth - 2 * margin) / layout.width) * ratio;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.font = `${layout.fontSize}px ${LETTERING_FONT}`;
  const measured = ctx.measureText(layout.text).width || 1;
  const stretch = (layout.box.right - layout.box.left) / measured;
  const originX = margin * ratio + (layout.width / 2) * scale;
  const originY = margin * ratio + layout.height * 0.7 * scale;
  // Far to the left, so that only its shadow (the blur, in canvas pixels) lands on the canvas.
  const away = glow ? canvas.width + 1000 : 0;
  if (glow) {
    ctx.shadowColor = typeof fill === "string" ? fill : "transparent";
    ctx.shadowBlur = 2 * GLOW_BLUR_PX * ratio;
    ctx.shadowOffsetX = away;
  }
  ctx.setTransform(scale * stretch, 0, 0, scale, originX - away, originY);
  ctx.textAlign = "center";
  ctx.textBaseline = "alphabetic";
  if (typeof fill === "string") ctx.fillStyle = fill;
  else {
    const toText = (x: number) => (x - layout.width / 2) / stretch;
    const gradient = ctx.createLinearGradient(
      toText(layout.box.left),
      layout.box.top - layout.height * 0.7,
      toText(layout.box.right),
      layout.box.bottom - layout.height * 0.7,
    );
    for (const [at, colour] of fill) gradient.addColorStop(Number(at), colour);
    ctx.fillStyle = gradient;
  }
  ctx.fillText(layout.text, 0, 0);
  ctx.setTransform(1, 0, 0, 1, 0, 0);
}

// The lettering as far as the pen has written it: `lettering` (the whole of it, the same size as the
// canvas) shows only under the strokes drawn so far, each as far as `drawn` says, with round ends
// (as the SVG mask of stroke paths did). `scale` is canvas pixels per unit of the drawing.
export function drawWritten(
  ctx: CanvasRenderingContext2D,
  lettering: HTMLCanvasElement,
  strokes: readonly PenStroke[],
  drawn: readonly number[],
  strokeWidth: number,
  scale: number,
): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.beginPath();
  strokes.forEach((stroke, i) => {
    const part = drawn[i] ?? 0;
    if (part <= 0) return;
    ctx.moveTo(stroke.from.x, stroke.from.y);
    ctx.lineTo(
      stroke.from.x + (stroke.to.x - stroke.from.x) * part,
      stroke.from.y + (stroke.to.y - stroke.from.y) * part,
    );
  });
  ctx.strokeStyle = "#fff";
  ctx.lineWidth = strokeWidth;
  ctx.lineCap = "round";
  ctx.stroke();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = "source-in";
  ctx.drawImage(lettering, 0, 0);
  ctx.restore();
}

// The glow's pulse: opacity 0.3 to 0.85 and back every 3.2 s on the one curve, in `steps` held
// steps (none: as it moves). The writing's loop sets it; drawing lighter, on a frame whose band
// reaches the glow, in GLOW_STEPS steps, so its repaint never widens that frame's box.
export const GLOW_CYCLE_MS = 3200;
export const GLOW_STEPS = 24;

export function glowOpacity(timeMs: number, steps: number): number {
  return rounded(0.3 + 0.55 * swing(timeMs, GLOW_CYCLE_MS, steps));
}
