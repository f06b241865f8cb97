// One full-window canvas per layer and its animation-frame loop. A hidden page only records the
// frame's time; the step is at most 0.05 s a frame; the pixel ratio is at most 2.
//
// With a GPU (the painting switch, window/painting.ts) every frame redraws the whole canvas, and
// the layers' motions move on every frame.
//
// Painting on the processor the loops draw lighter, and this is the one place that decides it.
// The web engine then repaints the whole box around whatever changed in a frame, and what it costs
// is that area: flakes all over the window made it repaint the whole window every frame. So each
// frame moves the whole scene but draws only one band of it, a third of the window's height, into
// a canvas outside the page, and the page's canvas takes over that band, the next band the next
// frame; every effect canvas and the writing's sparks show the same band in a frame, so a frame's
// changes stay one box. The bands are rows: what else repaints (the countdown, the city along the
// bottom) is wide and short, so a band of rows adds little to its box, where a column crossed them
// all. The layers' elements (the star, the countdown, the skyline's windows, the writing's glow,
// the page's pulsing dots) change on a frame whose band holds them, and the slow motions among
// them in held steps of the one curve (curve.ts), so that each repaints a few times a second.
//
// The page's own motions come first (pageMotion.ts reads them; nothing here holds them). While a
// small one runs (a button's fade, a progress bar), the loops show a band on every other frame
// only, so that a frame repaints the page's motion or the band with it, not both every frame.
// While a large one runs (a view coming in or leaving), the loops give it the frames: the scene
// waits where it is, nothing of it is drawn or shown, and it goes on when the motion has ended;
// only the countdown keeps its own timing, so that a digit still flips as it changes. A frame that
// shows no band does not move the scene; the next one that shows moves it by both frames' time.
// What the layers show stays the same; each part moves about a third as often, a sixth while a
// small motion of the page runs, and not while a large one does.

import { paintsOnProcessor } from "../window/painting";
import { pageMotion } from "./pageMotion";
import { effectsRunning, stepPulses } from "./pagePulse";

export interface Frame {
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  step: number;
  timeMs: number;
  // The rows of the scene, in CSS pixels, that this frame shows: [top, bottom); the whole window
  // with a GPU.
  band: Band;
  // Whether the slow motions move in held steps (painting on the processor).
  held: boolean;
}

// Rows [top, bottom) of the window or a canvas.
export interface Band {
  top: number;
  bottom: number;
}

export const MAX_STEP_S = 0.05;
export const BANDS = 3;
// The band of a frame that shows the whole scene.
export const WHOLE: Band = { top: Number.NEGATIVE_INFINITY, bottom: Number.POSITIVE_INFINITY };

// Whether the loops draw their lighter mode: in bands, their motions in held steps.
export function drawsLighter(): boolean {
  return paintsOnProcessor();
}

export function pixelRatio(): number {
  return Math.min(2, window.devicePixelRatio || 1);
}

// The band of a canvas `height` pixels high that frame number `frame` shows.
export function bandAt(frame: number, height: number): Band {
  const band = ((frame % BANDS) + BANDS) % BANDS;
  return { top: Math.round((band * height) / BANDS), bottom: Math.round(((band + 1) * height) / BANDS) };
}

// Whether a box's rows [top, bottom) have their middle in the band.
export function middleIn(box: { top: number; bottom: number }, band: Band): boolean {
  const middle = (box.top + box.bottom) / 2;
  return middle >= band.top && middle < band.bottom;
}

// Whether the rows [top, bottom) of something reach into the band.
export function reachesRows(top: number, bottom: number, band: Band): boolean {
  return bottom >= band.top && top < band.bottom;
}

// The band of a frame that shows none: nothing reaches into it.
export const NONE: Band = { top: Number.POSITIVE_INFINITY, bottom: Number.NEGATIVE_INFINITY };

// What the latest frame does while drawing lighter: shows its band, shows none (a small motion of
// the page runs and the frame before showed one), or yields to a large motion of the page.
type FrameKind = "band" | "none" | "yield";

// The number of the animation frame whose time is `timeMs`: every loop of one frame gets the same
// time, and so the same number, kind and band.
let frameTime = Number.NaN;
let frameCount = -1;
let turnCount = -1;
let kind: FrameKind = "band";
export function frameNumber(timeMs: number): number {
  if (timeMs !== frameTime) {
    frameTime = timeMs;
    frameCount += 1;
    kind = drawsLighter() ? kindAfter(kind) : "band";
    if (kind === "band") turnCount += 1;
  }
  return frameCount;
}

function kindAfter(previous: FrameKind): FrameKind {
  const motion = pageMotion();
  if (motion === "large") return "yield";
  return motion === "small" && previous === "band" ? "none" : "band";
}

// The band turn of frame number `frame`: how many frames before it showed a band, or null when it
// shows none (only the latest frame can show none).
export function bandTurn(frame: number): number | null {
  if (frame !== frameCount) return frame;
  return kind === "band" ? turnCount : null;
}

// Whether frame number `frame` is given to a large motion of the page: the scene waits.
export function yieldsToPage(frame: number): boolean {
  return frame === frameCount && kind === "yield";
}

// The window's band, in CSS pixels, that frame number `frame` shows: the whole window unless the
// loops draw lighter.
export function windowBand(frame: number): Band {
  if (!drawsLighter()) return WHOLE;
  const turn = bandTurn(frame);
  if (turn === null) return NONE;
  const ratio = pixelRatio();
  const { top, bottom } = bandAt(turn, Math.round(window.innerHeight * ratio));
  return { top: top / ratio, bottom: bottom / ratio };
}

// The rows, in canvas pixels, of a canvas `pixels` high laid over `box` (CSS pixels) that lie in
// the window's band; empty when it does not reach into the band.
export function bandRows(band: Band, box: { top: number; height: number }, pixels: number): Band {
  if (box.height <= 0) return { top: 0, bottom: 0 };
  const scale = pixels / box.height;
  const top = Math.max(0, Math.round((band.top - box.top) * scale));
  const bottom = Math.min(pixels, Math.round((band.bottom - box.top) * scale));
  return bottom > top ? { top, bottom } : { top: 0, bottom: 0 };
}

// The page's canvas takes over the rows [top, bottom) of the scene (canvas pixels).
export function showRows(shown: CanvasRenderingContext2D, scene: HTMLCanvasElement, top: number, bottom: number): void {
  const height = Math.min(bottom, scene.height) - Math.max(0, top);
  if (height <= 0) return;
  const y = Math.max(0, top);
  shown.clearRect(0, y, scene.width, height);
  shown.drawImage(scene, 0, y, scene.width, height, 0, y, scene.width, height);
}

// Keeps the drawing of `ctx` (transformed to CSS pixels) inside the rows [top, bottom).
export function clipRows(ctx: CanvasRenderingContext2D, top: number, bottom: number, width: number): void {
  ctx.beginPath();
  ctx.rect(0, top, width, bottom - top);
  ctx.clip();
  ctx.clearRect(0, top, width, bottom - top);
}

// With a GPU the context the engine draws fastest; painting on the processor an unaccelerated one,
// which costs far less there where the GPU is emulated.
export function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D | null {
  return drawsLighter() ? canvas.getContext("2d", { willReadFrequently: true }) : canvas.getContext("2d");
}

// Where a loop draws its frames on the page's canvas: with a GPU that canvas itself, whole every
// frame; drawing lighter a canvas outside the page, whose rows [top, bottom) (canvas pixels) the
// page's canvas takes over with `show`.
export interface Drawing {
  ctx: CanvasRenderingContext2D;
  scene: HTMLCanvasElement;
  show: (top: number, bottom: number) => void;
}

export function drawingOn(canvas: HTMLCanvasElement): Drawing | null {
  const shown = context2d(canvas);
  if (!shown) return null;
  if (!drawsLighter()) return { ctx: shown, scene: canvas, show: () => {} };
  const scene = document.createElement("canvas");
  const ctx = context2d(scene);
  return ctx ? { ctx, scene, show: (top, bottom) => showRows(shown, scene, top, bottom) } : null;
}

// `onYield` runs on a frame given to the page's motion, for what keeps its own timing meanwhile.
export function runFrameLoop(
  canvas: HTMLCanvasElement,
  onFrame: (frame: Frame) => void,
  onResize?: (width: number, height: number) => void,
  onYield?: (timeMs: number) => void,
): () => void {
  const drawing = drawingOn(canvas);
  if (!drawing) return () => {};
  const { ctx, scene, show } = drawing;
  const lighter = drawsLighter();
  let width = 0;
  let height = 0;
  let ratio = 1;
  const resize = () => {
    width = window.innerWidth;
    height = window.innerHeight;
    ratio = pixelRatio();
    for (const c of new Set([canvas, scene])) {
      c.width = Math.round(width * ratio);
      c.height = Math.round(height * ratio);
    }
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    onResize?.(width, height);
  };
  resize();
  window.addEventListener("resize", resize);
  if (lighter) effectsRunning(1);

  let last: number | null = null;
  // Frames since the scene last moved, when they showed no band.
  let unseen = 0;
  let handle = requestAnimationFrame(function frame(timeMs: number) {
    handle = requestAnimationFrame(frame);
    if (document.visibilityState === "hidden") {
      last = timeMs;
      return;
    }
    const number = frameNumber(timeMs);
    if (lighter && yieldsToPage(number)) {
      // The scene waits: it goes on from here once the page's motion has ended.
      last = timeMs;
      unseen = 0;
      onYield?.(timeMs);
      return;
    }
    const turn = lighter ? bandTurn(number) : number;
    if (turn === null) {
      unseen += 1;
      return;
    }
    const elapsed = last === null ? 0 : Math.max(0, (timeMs - last) / 1000);
    const step = Math.min(MAX_STEP_S * (unseen + 1), elapsed);
    last = timeMs;
    unseen = 0;
    if (!lighter) {
      ctx.clearRect(0, 0, width, height);
      onFrame({ ctx, width, height, step, timeMs, band: WHOLE, held: false });
      return;
    }
    const { top, bottom } = bandAt(turn, scene.height);
    const band = { top: top / ratio, bottom: bottom / ratio };
    ctx.save();
    clipRows(ctx, band.top, band.bottom, width);
    onFrame({ ctx, width, height, step, timeMs, band, held: true });
    ctx.restore();
    show(top, bottom);
    stepPulses(turn, timeMs, band);
  });

  return () => {
    cancelAnimationFrame(handle);
    window.removeEventListener("resize", resize);
    if (lighter) effectsRunning(-1);
  };
}

export function roundedRect(
  ctx: CanvasRenderingContext2D,
  x: number,
  y: number,
  w: number,
  h: number,
  radius: number,
): void {
  const r = Math.max(0, Math.min(radius, w / 2, h / 2));
  ctx.moveTo(x + r, y);
  ctx.lineTo(x + w - r, y);
  ctx.arcTo(x + w, y, x + w, y + r, r);
  ctx.lineTo(x + w, y + h - r);
  ctx.arcTo(x + w, y + h, x + w - r, y + h, r);
  ctx.lineTo(x + r, y + h);
  ctx.arcTo(x, y + h, x, y + h - r, r);
  ctx.lineTo(x, y + r);
  ctx.arcTo(x, y, x + r, y, r);
  ctx.closePath();
}
