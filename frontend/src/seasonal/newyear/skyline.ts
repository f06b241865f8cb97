// The city along the bottom edge, generated from Mulberry32 with the seed 2027: the same width
// always gives the same city.
import { rounded, swing } from "../curve";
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

// The lit windows' fade: three groups, each from 0.95 to 0.35 and back on the one curve, over
// 3.1 s, 4.3 s and 5.2 s, starting 0, 1.2 and 2.6 s in; held in FADE_STEPS steps when the loop
// draws lighter.
export const SKYLINE_BRIGHT = 0.95;
export const SKYLINE_DIM = 0.35;
export const FADE_STEPS = 24;
const GROUP_TIMING = [
  { cycleMs: 3100, delayMs: 0 },
  { cycleMs: 4300, delayMs: 1200 },
  { cycleMs: 5200, delayMs: 2600 },
];

// The opacity of a group's windows `ms` after the skyline appeared, in `steps` held steps (none:
// as it moves).
export function skylineFade(group: 0 | 1 | 2, ms: number, steps: number): number {
  const { cycleMs, delayMs } = GROUP_TIMING[group]!;
  if (ms < delayMs) return SKYLINE_BRIGHT;
  return rounded(SKYLINE_BRIGHT - (SKYLINE_BRIGHT - SKYLINE_DIM) * swing(ms - delayMs, cycleMs, steps));
}
