// Rockets, their bursts and the sparks and embers they leave.
import { between, type Random } from "../random";
import { MAX_SPARKS } from "../rates";

export const ROCKET_GRAVITY = 320;
const TRAIL_LENGTH = 9;

export type BurstKind = "peony" | "ring" | "double" | "heart" | "willow";
const KINDS: BurstKind[] = ["peony", "peony", "ring", "double", "heart", "willow", "willow"];

export interface Rocket {
  x: number;
  y: number;
  vy: number;
  trail: { x: number; y: number }[];
}

export interface Spark {
  x: number;
  y: number;
  vx: number;
  vy: number;
  age: number;
  life: number;
  size: number;
  drag: number;
  gravity: number;
  mass: number;
  colour: string;
  ember: boolean;
  willow: boolean;
  phase: number;
  // Where the spark was 0.04 s ago, for its streak.
  px: number;
  py: number;
}

export interface Flash {
  x: number;
  y: number;
  hue: number;
  age: number;
}

export function launchRocket(random: Random, width: number, height: number): Rocket {
  const x = between(random, 0.08, 0.92) * width;
  const y = height - 130 + 8;
  const apex = between(random, 0.1, 0.48) * height;
  const vy = -Math.sqrt(2 * ROCKET_GRAVITY * Math.max(60, y - apex));
  return { x, y, vy, trail: [] };
}

// Moves a rocket one step; true when it bursts (rising at less than 14 pixels a second).
export function stepRocket(rocket: Rocket, step: number, timeMs: number): boolean {
  rocket.trail.push({ x: rocket.x, y: rocket.y });
  if (rocket.trail.length > TRAIL_LENGTH) rocket.trail.shift();
  rocket.vy += ROCKET_GRAVITY * step;
  rocket.y += rocket.vy * step;
  rocket.x += Math.sin(timeMs * 0.01 + rocket.y * 0.05) * 6 * step;
  return rocket.vy >= -14;
}

// Hues in steps of 5 degrees and lightness in steps of 4 %, so sparks share a few colours and are
// drawn in a few batches.
const hsl = (h: number, s: number, l: number) =>
  `hsl(${Math.round((((h % 360) + 360) % 360) / 5) * 5} ${s}% ${Math.round(l / 4) * 4}%)`;
const gold = (random: Random) => hsl(between(random, 38, 52), 100, between(random, 58, 78));

function spark(
  x: number,
  y: number,
  vx: number,
  vy: number,
  life: number,
  size: number,
  drag: number,
  gravity: number,
  colour: string,
  random: Random,
): Spark {
  return {
    x,
    y,
    vx,
    vy,
    age: 0,
    life,
    size,
    drag,
    gravity,
    mass: 0.7,
    colour,
    ember: false,
    willow: false,
    phase: random() * Math.PI * 2,
    px: x,
    py: y,
  };
}

// The sparks of one burst and its flash; sparks beyond the limit of the field are not made.
export function burst(
  random: Random,
  x: number,
  y: number,
  existing: number,
): { sparks: Spark[]; flash: Flash; kind: BurstKind } {
  const kind = KINDS[Math.floor(random() * KINDS.length)] ?? "peony";
  const hue = random() * 360;
  const v = random();
  const colourOf = (): string => {
    if (kind === "willow") return gold(random);
    if (v < 0.35) return hsl(random() * 360, 100, 64);
    if (v < 0.7) return hsl(hue + between(random, -13, 13), 100, 64);
    return random() < 0.5 ? hsl(hue, 100, 64) : hsl(hue + 150, 100, 66);
  };
  const sparks: Spark[] = [];
  const room = () => existing + sparks.length < MAX_SPARKS;
  const ring = (count: number, speed: number, jitter: number, size: number) => {
    for (let k = 0; k < count && room(); k++) {
      const a = (k / count) * Math.PI * 2 + between(random, -jitter, jitter);
      const life = between(random, 1.3, 1.8);
      sparks.push(spark(x, y, Math.cos(a) * speed, Math.sin(a) * speed, life, size, 1.6, 90, colourOf(), random));
    }
  };
  switch (kind) {
    case "peony": {
      const count = Math.floor(between(random, 80, 121));
      for (let k = 0; k < count && room(); k++) {
        const a = random() * Math.PI * 2;
        const speed = 240 * Math.sqrt(random()) + 30;
        const life = between(random, 1.1, 1.9);
        const size = between(random, 1.4, 2.4);
        sparks.push(spark(x, y, Math.cos(a) * speed, Math.sin(a) * speed, life, size, 1.6, 100, colourOf(), random));
      }
      break;
    }
    case "ring":
      ring(64, 215, 0.03, 2.2);
      break;
    case "double":
      ring(40, 125, 0, 2.2);
      ring(56, 225, 0, 2.2);
      break;
    case "heart":
      for (let k = 0; k < 72 && room(); k++) {
        const t = (k / 72) * Math.PI * 2;
        const vx = 16 * Math.sin(t) ** 3 * 12;
        const vy = -(13 * Math.cos(t) - 5 * Math.cos(2 * t) - 2 * Math.cos(3 * t) - Math.cos(4 * t)) * 12;
        sparks.push(spark(x, y, vx, vy, 1.7, 2.3, 1.7, 70, colourOf(), random));
      }
      break;
    case "willow":
      for (let k = 0; k < 75 && room(); k++) {
        const a = random() * Math.PI * 2;
        const speed = 190 * Math.sqrt(random()) + 25;
        const s = spark(
          x,
          y,
          Math.cos(a) * speed,
          Math.sin(a) * speed,
          between(random, 2.8, 4),
          1.7,
          1.1,
          52,
          colourOf(),
          random,
        );
        s.willow = true;
        sparks.push(s);
      }
      break;
  }
  return { sparks, flash: { x, y, hue: kind === "willow" ? 45 : hue, age: 0 }, kind };
}

export function emberFrom(random: Random, from: Spark): Spark {
  const e = spark(
    from.x,
    from.y,
    from.vx / 10,
    from.vy / 10,
    between(random, 5, 8),
    between(random, 1, 1.8),
    0.7,
    26,
    gold(random),
    random,
  );
  e.ember = true;
  e.mass = 1;
  return e;
}

// Shed gold falls as embers.
export function shedEmber(random: Random, x: number, y: number): Spark {
  const e = spark(x, y, 0, between(random, 15, 45), 4, 2.4, 0.1, 280, gold(random), random);
  e.ember = true;
  e.mass = 2.2;
  return e;
}

// The chance that a spark at the end of its life leaves an ember.
export function emberChance(s: Spark): number {
  if (s.ember) return 0;
  return s.willow || s.gravity < 60 ? 0.45 : 0.1;
}

export function stepSpark(s: Spark, step: number): void {
  s.px = s.x - s.vx * 0.04;
  s.py = s.y - s.vy * 0.04;
  s.vy += s.gravity * step;
  const keep = Math.exp(-s.drag * step);
  s.vx *= keep;
  s.vy *= keep;
  s.x += s.vx * step;
  s.y += s.vy * step;
  s.age += step;
}

export function sparkOpacity(s: Spark, timeMs: number): number {
  const base = Math.max(0, 1 - s.age / s.life) ** 0.7;
  return s.ember || s.willow ? base * (0.65 + 0.35 * Math.sin(timeMs * 0.025 + s.phase)) : base;
}
