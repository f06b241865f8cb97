// One full-window canvas per layer and its animation-frame loop. A hidden page only records the
// frame's time; the step is at most 0.05 s; the pixel ratio is at most 2.
//
// Each frame moves the whole scene but draws only one band of it, a third of the window's width,
// into a canvas outside the page; the page's canvas then takes over that band. Painting on the
// processor, the web engine repaints the whole box around whatever a canvas drew in a frame (and
// the whole window once a frame's changes lie in more than a few places), and what it costs is
// that area: flakes all over the window made it repaint the window every frame. Every effect
// canvas shows the same band of the window in a frame, so a frame's changes stay one box.

import { effectsRunning, stepPulses } from "./pagePulse";

export interface Frame {
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  step: number;
  timeMs: number;
  // The part of the scene, in CSS pixels, that this frame shows: [left, right), and its number.
  band: { left: number; right: number };
  bandIndex: number;
}

export const MAX_STEP_S = 0.05;
export const BANDS = 3;

export function pixelRatio(): number {
  return Math.min(2, window.devicePixelRatio || 1);
}

// The band of a canvas `width` pixels wide that frame number `frame` shows: [left, right).
export function bandAt(frame: number, width: number): { left: number; right: number } {
  const band = ((frame % BANDS) + BANDS) % BANDS;
  return { left: Math.round((band * width) / BANDS), right: Math.round(((band + 1) * width) / BANDS) };
}

// The number of the animation frame whose time is `timeMs`: every loop of one frame gets the same
// time, and so the same number and band.
let frameTime = Number.NaN;
let frameCount = -1;
export function frameNumber(timeMs: number): number {
  if (timeMs !== frameTime) {
    frameTime = timeMs;
    frameCount += 1;
  }
  return frameCount;
}

// The window's band, in CSS pixels, that frame number `frame` shows.
export function windowBand(frame: number): { left: number; right: number } {
  const ratio = pixelRatio();
  const { left, right } = bandAt(frame, Math.round(window.innerWidth * ratio));
  return { left: left / ratio, right: right / ratio };
}

// The columns, in canvas pixels, of a canvas `pixels` wide laid over `box` (CSS pixels) that lie in
// the window's band; empty when it does not reach into the band.
export function bandColumns(
  band: { left: number; right: number },
  box: { left: number; width: number },
  pixels: number,
): { left: number; right: number } {
  if (box.width <= 0) return { left: 0, right: 0 };
  const scale = pixels / box.width;
  const left = Math.max(0, Math.round((band.left - box.left) * scale));
  const right = Math.min(pixels, Math.round((band.right - box.left) * scale));
  return right > left ? { left, right } : { left: 0, right: 0 };
}

// The page's canvas takes over the columns [left, right) of the scene (canvas pixels).
export function showColumns(
  shown: CanvasRenderingContext2D,
  scene: HTMLCanvasElement,
  left: number,
  right: number,
): void {
  const width = Math.min(right, scene.width) - Math.max(0, left);
  if (width <= 0) return;
  const x = Math.max(0, left);
  shown.clearRect(x, 0, width, scene.height);
  shown.drawImage(scene, x, 0, width, scene.height, x, 0, width, scene.height);
}

// Keeps the drawing of `ctx` (transformed to CSS pixels) inside the columns [left, right).
export function clipColumns(ctx: CanvasRenderingContext2D, left: number, right: number, height: number): void {
  ctx.beginPath();
  ctx.rect(left, 0, right - left, height);
  ctx.clip();
  ctx.clearRect(left, 0, right - left, height);
}

// An unaccelerated canvas: drawn by the processor, it costs far less than a GPU canvas where the
// GPU is emulated, and little more where it is not.
export function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D | null {
  return canvas.getContext("2d", { willReadFrequently: true });
}

export function runFrameLoop(
  canvas: HTMLCanvasElement,
  onFrame: (frame: Frame) => void,
  onResize?: (width: number, height: number) => void,
): () => void {
  const shown = context2d(canvas);
  const scene = document.createElement("canvas");
  const ctx = context2d(scene);
  if (!shown || !ctx) return () => {};
  let width = 0;
  let height = 0;
  let ratio = 1;
  const resize = () => {
    width = window.innerWidth;
    height = window.innerHeight;
    ratio = pixelRatio();
    for (const c of [canvas, scene]) {
      c.width = Math.round(width * ratio);
      c.height = Math.round(height * ratio);
    }
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    onResize?.(width, height);
  };
  resize();
  window.addEventListener("resize", resize);
  effectsRunning(1);

  let last: number | null = null;
  let handle = requestAnimationFrame(function frame(timeMs: number) {
    handle = requestAnimationFrame(frame);
    const step = last === null ? 0 : Math.min(MAX_STEP_S, Math.max(0, (timeMs - last) / 1000));
    last = timeMs;
    if (document.visibilityState === "hidden") return;
    const number = frameNumber(timeMs);
    const { left, right } = bandAt(number, scene.width);
    const band = { left: left / ratio, right: right / ratio };
    ctx.save();
    clipColumns(ctx, band.left, band.right, height);
    onFrame({ ctx, width, height, step, timeMs, band, bandIndex: ((number % BANDS) + BANDS) % BANDS });
    ctx.restore();
    showColumns(shown, scene, left, right);
    stepPulses(number, timeMs, band);
  });

  return () => {
    cancelAnimationFrame(handle);
    window.removeEventListener("resize", resize);
    effectsRunning(-1);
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
