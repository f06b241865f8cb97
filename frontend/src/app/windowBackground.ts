// The window's background, painted in CSS pixels: the picture scaled to cover and centred as
// `object-fit: cover` does, under its two shades (the top half-shaded fading down, the bottom solid
// fading to 40 % at the top), and the character at the lower left over them.
import type { CharacterLayout } from "./characterLayout";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface BackgroundPictures {
  picture: HTMLImageElement;
  character: HTMLImageElement | null;
  layout: CharacterLayout;
}

export const SHADE = "10, 11, 15";

export function coverBox(pictureWidth: number, pictureHeight: number, width: number, height: number): Box {
  const scale = Math.max(width / pictureWidth, height / pictureHeight);
  const w = pictureWidth * scale;
  const h = pictureHeight * scale;
  return { x: (width - w) / 2, y: (height - h) / 2, width: w, height: h };
}

// The character's place: a box as tall as its share of the window, as wide as the picture's shape
// gives up to its share of the width, 8 % of the width left of the window and its bottom offset
// below; the picture contained and centred in it.
export function characterBox(
  layout: CharacterLayout,
  width: number,
  height: number,
  pictureWidth: number,
  pictureHeight: number,
): Box {
  const boxHeight = layout.height * height;
  const boxWidth = Math.min((boxHeight * pictureWidth) / pictureHeight, layout.maxWidth * width);
  const scale = Math.min(boxWidth / pictureWidth, boxHeight / pictureHeight);
  const w = pictureWidth * scale;
  const h = pictureHeight * scale;
  const left = -0.08 * width;
  const top = height - layout.bottom * height - boxHeight;
  return { x: left + (boxWidth - w) / 2, y: top + (boxHeight - h) / 2, width: w, height: h };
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
  { picture, character, layout }: BackgroundPictures,
  width: number,
  height: number,
): void {
  ctx.clearRect(0, 0, width, height);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  const box = coverBox(picture.naturalWidth, picture.naturalHeight, width, height);
  ctx.drawImage(picture, box.x, box.y, box.width, box.height);
  shade(ctx, width, height, 0.5, 0, true);
  shade(ctx, width, height, 1, 0.4, false);
  if (!character) return;
  const at = characterBox(layout, width, height, character.naturalWidth, character.naturalHeight);
  ctx.drawImage(character, at.x, at.y, at.width, at.height);
}
