// One full-window canvas per layer and its animation-frame loop. A hidden page only records the
// frame's time; the step is at most 0.05 s; the pixel ratio is at most 2.
//
// The engine draws each frame's whole scene into a canvas outside the page; the page's canvas
// then takes over one band of it, a third of its width, the next band in turn the next frame.
// Painting on the processor, the web engine repaints the whole box around whatever a canvas drew
// in a frame (and the whole window once a frame's changes lie in more than a few places), and
// what it costs is that area: flakes all over the window made it repaint the window every frame.

export interface Frame {
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  step: number;
  timeMs: number;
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

// The page's canvas takes over frame number `frame`'s band of the scene.
export function showBand(shown: CanvasRenderingContext2D, scene: HTMLCanvasElement, frame: number): void {
  const { left, right } = bandAt(frame, scene.width);
  const height = scene.height;
  shown.clearRect(left, 0, right - left, height);
  shown.drawImage(scene, left, 0, right - left, height, left, 0, right - left, height);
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
  const resize = () => {
    width = window.innerWidth;
    height = window.innerHeight;
    const ratio = pixelRatio();
    for (const c of [canvas, scene]) {
      c.width = Math.round(width * ratio);
      c.height = Math.round(height * ratio);
    }
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    onResize?.(width, height);
  };
  resize();
  window.addEventListener("resize", resize);

  let last: number | null = null;
  let count = 0;
  let handle = requestAnimationFrame(function frame(timeMs: number) {
    handle = requestAnimationFrame(frame);
    const step = last === null ? 0 : Math.min(MAX_STEP_S, Math.max(0, (timeMs - last) / 1000));
    last = timeMs;
    if (document.visibilityState === "hidden") return;
    ctx.clearRect(0, 0, width, height);
    onFrame({ ctx, width, height, step, timeMs });
    showBand(shown, scene, count++);
  });

  return () => {
    cancelAnimationFrame(handle);
    window.removeEventListener("resize", resize);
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
