// One full-window canvas redrawn on every animation frame. A hidden page only records the
// frame's time; the step is at most 0.05 s; the pixel ratio is at most 2.

export interface Frame {
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  step: number;
  timeMs: number;
}

export const MAX_STEP_S = 0.05;

export function pixelRatio(): number {
  return Math.min(2, window.devicePixelRatio || 1);
}

export function runFrameLoop(
  canvas: HTMLCanvasElement,
  onFrame: (frame: Frame) => void,
  onResize?: (width: number, height: number) => void,
): () => void {
  // An unaccelerated canvas: drawn by the processor, it costs far less than a GPU canvas where the
  // GPU is emulated, and little more where it is not.
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return () => {};
  let width = 0;
  let height = 0;
  const resize = () => {
    width = window.innerWidth;
    height = window.innerHeight;
    const ratio = pixelRatio();
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    onResize?.(width, height);
  };
  resize();
  window.addEventListener("resize", resize);

  let last: number | null = null;
  let handle = requestAnimationFrame(function frame(timeMs: number) {
    handle = requestAnimationFrame(frame);
    const step = last === null ? 0 : Math.min(MAX_STEP_S, Math.max(0, (timeMs - last) / 1000));
    last = timeMs;
    if (document.visibilityState === "hidden") return;
    ctx.clearRect(0, 0, width, height);
    onFrame({ ctx, width, height, step, timeMs });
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
