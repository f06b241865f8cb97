// The sizes the window's picture and the character come in, and the smallest of each that a window
// of a given size shows without enlarging: decoding them is most of the first paint's cost, and it
// grows with the pixels.
import { art } from "./art";
import { coverBox } from "./windowBackground";

export interface Picture {
  source: string;
  width: number;
  height: number;
}

// Each list from the smallest; every size keeps the largest's shape, so the boxes stay the same.
export const windowBackgroundSizes: readonly Picture[] = [
  { source: art.windowBackground1296, width: 1296, height: 864 },
  { source: art.windowBackground, width: 1536, height: 1024 },
];
export const characterSizes: readonly Picture[] = [
  { source: art.character768, width: 512, height: 768 },
  { source: art.character1152, width: 768, height: 1152 },
  { source: art.character, width: 1024, height: 1536 },
];

// The tallest share of the window's height the character takes, whatever the window's shape.
const CHARACTER_HEIGHT_SHARE = 0.92;

function smallestCovering(sizes: readonly Picture[], width: number, height: number): Picture {
  return sizes.find((size) => size.width >= width && size.height >= height) ?? sizes[sizes.length - 1]!;
}

export interface BackgroundSources {
  picture: string;
  character: string;
}

// For a window that may grow to `width` by `height` CSS pixels (the screen's size, or the window's
// when it is larger) at `ratio` device pixels to one.
export function backgroundSources(width: number, height: number, ratio: number): BackgroundSources {
  const largest = windowBackgroundSizes[windowBackgroundSizes.length - 1]!;
  const cover = coverBox(largest.width, largest.height, width, height);
  const picture = smallestCovering(windowBackgroundSizes, cover.width * ratio, cover.height * ratio);
  const character = smallestCovering(characterSizes, 0, CHARACTER_HEIGHT_SHARE * height * ratio);
  return { picture: picture.source, character: character.source };
}

// The sources for this window on its screen.
export function windowBackgroundSources(windowWidth: number, windowHeight: number): BackgroundSources {
  const screen = window.screen;
  return backgroundSources(
    Math.max(windowWidth, screen?.width ?? 0),
    Math.max(windowHeight, screen?.height ?? 0),
    window.devicePixelRatio || 1,
  );
}
