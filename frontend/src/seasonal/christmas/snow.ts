// The falling snow: flakes that drift down and settle, and clumps that a shedding pile lets go.
import { between, type Random } from "../random";

export interface Flake {
  x: number;
  y: number;
  r: number;
  speed: number;
  opacity: number;
  phase: number;
  // Clumps fall under gravity without sway.
  clump: boolean;
  vy: number;
}

// Flakes made at start or on resize start anywhere; later ones just above the window.
export function makeFlake(random: Random, width: number, height: number, anywhere: boolean): Flake {
  const r = between(random, 1, 3.6);
  return {
    x: random() * width,
    y: anywhere ? random() * height : -between(random, 8, 48),
    r,
    speed: 26 + 16 * r + random() * 10,
    opacity: between(random, 0.55, 0.95),
    phase: random() * Math.PI * 2,
    clump: false,
    vy: 0,
  };
}

export function makeClump(random: Random, x: number, y: number): Flake {
  return {
    x,
    y,
    r: between(random, 1.8, 3.4),
    speed: 0,
    opacity: 0.95,
    phase: 0,
    clump: true,
    vy: between(random, 15, 45),
  };
}

export const CLUMP_GRAVITY = 280;

export function wind(timeMs: number): number {
  return Math.sin(timeMs * 0.0002) * 10;
}

// The new position of a flake after one step, before the landing test.
export function moveFlake(flake: Flake, step: number, timeMs: number, width: number): { x: number; y: number } {
  if (flake.clump) {
    const vy = flake.vy + CLUMP_GRAVITY * step;
    return { x: flake.x, y: flake.y + vy * step };
  }
  let x = flake.x + (Math.sin(timeMs * 0.0009 + flake.phase) * 14 + wind(timeMs)) * step;
  if (x < -10) x = width + 10;
  else if (x > width + 10) x = -10;
  return { x, y: flake.y + flake.speed * step };
}

// What a landing flake or clump of radius r adds to a pile.
export function snowDeposit(r: number, clump: boolean): number {
  return (0.12 + 0.09 * r) * 0.6 * (clump ? 2.5 : 1);
}
