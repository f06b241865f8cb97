// The city along the bottom edge, generated from Mulberry32 with the seed 2027: the same width
// always gives the same city.
import { between, mulberry32, type Random } from "../random";

export const SKYLINE_HEIGHT = 130;
export const SKYLINE_SEED = 2027;

export interface Building {
  x: number;
  width: number;
  height: number;
  antenna: number;
}

export interface LitWindow {
  x: number;
  y: number;
  group: 0 | 1 | 2;
}

export interface Skyline {
  width: number;
  far: Building[];
  near: Building[];
  windows: LitWindow[];
}

function row(random: Random, width: number, w: [number, number], h: [number, number]): Building[] {
  const buildings: Building[] = [];
  for (let x = 0; x < width; ) {
    const bw = between(random, w[0], w[1]);
    const bh = between(random, h[0], h[1]);
    const antenna = random() < 0.18 ? between(random, 8, 18) : 0;
    buildings.push({ x, width: bw, height: bh, antenna });
    x += bw;
  }
  return buildings;
}

export function buildSkyline(width: number, seed = SKYLINE_SEED): Skyline {
  const random = mulberry32(seed);
  const far = row(random, width, [22, 52], [25, 62]);
  const near = row(random, width, [26, 62], [40, 100]);
  const windows: LitWindow[] = [];
  for (const b of near) {
    const columns = Math.floor((b.width - 8) / 9);
    const rows = Math.floor((b.height - 12) / 11);
    const top = SKYLINE_HEIGHT - b.height;
    for (let r = 0; r < rows; r++) {
      for (let c = 0; c < columns; c++) {
        if (random() >= 0.38) continue;
        const group = Math.floor(random() * 3) as 0 | 1 | 2;
        windows.push({ x: b.x + 5 + c * 9, y: top + 8 + r * 11, group });
      }
    }
  }
  return { width, far, near, windows };
}
