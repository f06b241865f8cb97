// The star field of the privileged-account layer: stars with depth, size, colour and rays, and
// shooting stars.
import { between, type Random } from "../random";

export const STAR_COLOURS: { rgb: [number, number, number]; weight: number }[] = [
  { rgb: [225, 252, 255], weight: 0.4 },
  { rgb: [8, 239, 248], weight: 0.3 },
  { rgb: [255, 244, 214], weight: 0.12 },
  { rgb: [170, 160, 255], weight: 0.1 },
  { rgb: [255, 214, 240], weight: 0.08 },
];

export interface Star {
  x: number;
  y: number;
  d: number;
  size: number;
  phase: number;
  speed: number;
  colour: number;
  arms: boolean;
}

export function pickColour(value: number): number {
  let sum = 0;
  for (let i = 0; i < STAR_COLOURS.length; i++) {
    sum += STAR_COLOURS[i]!.weight;
    if (value < sum) return i;
  }
  return STAR_COLOURS.length - 1;
}

export function starSize(random: Random, d: number): number {
  if (d > 0.86) return between(random, 22, 40);
  if (d > 0.55) return between(random, 9, 16);
  return between(random, 4, 9);
}

export function makeStar(random: Random): Star {
  const d = random();
  return {
    x: random(),
    y: random(),
    d,
    size: starSize(random, d),
    phase: random() * Math.PI * 2,
    speed: between(random, 0.6, 2.2),
    colour: pickColour(random()),
    arms: d > 0.86 || (d > 0.55 && random() < 0.25),
  };
}

// Drift to the left, a fraction of the window width a second, wrapping around.
export function drift(star: Star, step: number): void {
  star.x -= (0.0008 + 0.0042 * star.d) * step;
  if (star.x < 0) star.x += 1;
}

export function brightness(star: Star, seconds: number): number {
  return 0.55 + 0.45 * Math.sin(seconds * star.speed + star.phase);
}

export interface ShootingStar {
  x: number;
  y: number;
  vx: number;
  vy: number;
  age: number;
  life: number;
  tail: number;
}

export function makeShootingStar(random: Random, width: number, height: number): ShootingStar {
  const right = random() < 0.5;
  const angle = between(random, 0.35, 0.75);
  const speed = between(random, 650, 1000);
  const x = (right ? between(random, -0.1, 0.6) : between(random, 0.4, 1.1)) * width;
  const y = between(random, -0.05, 0.35) * height;
  return {
    x,
    y,
    vx: Math.cos(angle) * speed * (right ? 1 : -1),
    vy: Math.sin(angle) * speed,
    age: 0,
    life: between(random, 0.9, 1.4),
    tail: between(random, 140, 260),
  };
}
