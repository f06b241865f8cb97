// The window's picture, scaled to cover and centred as `object-fit: cover` does, under its two
// shades: the top half-shaded fading down, and the bottom solid fading to 40 % at the top.

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const SHADE = "10, 11, 15";

export function coverBox(pictureWidth: number, pictureHeight: number, width: number, height: number): Box {
  const scale = Math.max(width / pictureWidth, height / pictureHeight);
  const w = pictureWidth * scale;
  const h = pictureHeight * scale;
  return { x: (width - w) / 2, y: (height - h) / 2, width: w, height: h };
}

function shade(ctx: CanvasRenderingContext2D, width: number, height: number, from: number, to: number, down: boolean) {
  const gradient = down ? ctx.createLinearGradient(0, 0, 0, height) : ctx.createLinearGradient(0, height, 0, 0);
  gradient.addColorStop(0, `rgba(${SHADE}, ${from})`);
  gradient.addColorStop(1, `rgba(${SHADE}, ${to})`);
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, width, height);
}

export function paintWindowBackground(
  ctx: CanvasRenderingContext2D,
  picture: HTMLImageElement,
  width: number,
  height: number,
): void {
  const box = coverBox(picture.naturalWidth, picture.naturalHeight, width, height);
  ctx.clearRect(0, 0, width, height);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(picture, box.x, box.y, box.width, box.height);
  shade(ctx, width, height, 0.5, 0, true);
  shade(ctx, width, height, 1, 0.4, false);
}
