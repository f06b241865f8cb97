// How often the layers make things, and how many they keep, with and without reduced motion.
import type { Phase } from "./newyear/phase";

const REDUCED_ROCKETS = 0.4;
const REDUCED_STARS = 0.7;

export function rocketsPerSecond(phase: Phase, leftMs: number, reduced: boolean): number {
  const rate = phase === "counter" ? (leftMs <= 10_000 ? 2.8 : 1.5) : phase === "celebrate" ? 3.2 : 0;
  return reduced ? rate * REDUCED_ROCKETS : rate;
}

export function volleyOnEntering(phase: Phase): number {
  return phase === "counter" ? 14 : phase === "zero" ? 38 : 0;
}

export const VOLLEY_SPACING_S = 0.11;
export const FIRST_ROCKET_S = 0.4;
export const MAX_SPARKS = 3600;

export function flakeCount(width: number, height: number): number {
  return Math.round(Math.min(260, Math.max(70, (width * height) / 9000)));
}

export function starCount(width: number, height: number, reduced: boolean): number {
  const count = Math.round(Math.min(560, Math.max(130, (width * height) / 4200)));
  return reduced ? Math.round(count * REDUCED_STARS) : count;
}

export function shootingStarsPerSecond(reduced: boolean): number {
  return reduced ? 0 : 0.22;
}

// Seconds between star flares; none under reduced motion.
export function flareInterval(reduced: boolean): number | null {
  return reduced ? null : 1.1;
}

// Glow deposits a second on a surface of the given width.
export function glowDepositsPerSecond(width: number): number {
  return (width / 300) * 2.5;
}
