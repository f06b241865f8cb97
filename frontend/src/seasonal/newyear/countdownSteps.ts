// The countdown's motions, stepped by the fireworks' loop on a frame whose band holds the
// countdown: its sway, each new digit's flip in, the blinking dots, the last ten seconds' beat and
// the burst away at midnight. Moving on CSS timing of
// their own, they changed the countdown's box on frames that showed another band, and the engine
// then repainted everything between that band and the countdown.
import { cubicEase } from "../../components/easing";
import { cyclePhase } from "../easing";
import { type Band, middleIn } from "../frameLoop";

export const SWAY_CYCLE_MS = 7000;
export const SWAY_STEPS = 48;
export const FLIP_MS = 550;
export const DOTS_CYCLE_MS = 1000;
export const BEAT_MS = 1000;
export const BURST_MS = 1700;

// The sway's tilt at a time: from rotateX(16deg) rotateY(-7deg) to rotateX(12deg) rotateY(7deg) and
// back, eased in and out, in held steps.
export function swayAt(timeMs: number): { x: number; y: number } {
  const phase = cyclePhase(timeMs, SWAY_CYCLE_MS);
  // A step's start, such as 7000 / 48 ms, counts as that step whatever the rounding.
  const step = Math.min(SWAY_STEPS - 1, Math.floor(phase * SWAY_STEPS + 1e-9));
  const half = SWAY_STEPS / 2;
  const eased = cubicEase(0.42, 0.58, (step <= half ? step : SWAY_STEPS - step) / half);
  const round = (value: number) => Math.round(value * 1000) / 1000 || 0;
  return { x: round(16 - 4 * eased), y: round(-7 + 14 * eased) };
}

export function swayTransform(timeMs: number): string {
  const { x, y } = swayAt(timeMs);
  return `rotateX(${x}deg) rotateY(${y}deg)`;
}

// A digit's opacity `ageMs` after it appeared: it fades in over 0.55 s, eased out.
export function flipOpacity(ageMs: number): number {
  if (ageMs >= FLIP_MS) return 1;
  return Math.round(cubicEase(0, 0.58, Math.max(0, ageMs) / FLIP_MS) * 1000) / 1000;
}

// The dots' opacity `ageMs` after they appeared: dimmed through the middle half of each second.
export function dotsOpacity(ageMs: number): number {
  const phase = cyclePhase(ageMs, DOTS_CYCLE_MS);
  return phase >= 0.25 && phase < 0.75 ? 0.25 : 1;
}

// The beat's size `ageMs` after it began: from 1.07 back to 1 in the first 0.35 s of each second,
// eased out.
export function beatScale(ageMs: number): number {
  const into = cyclePhase(ageMs, BEAT_MS);
  if (into >= 0.35) return 1;
  return Math.round((1.07 - 0.07 * cubicEase(0, 0.58, into / 0.35)) * 10000) / 10000;
}

// The burst away `ageMs` after midnight: over 1.7 s, eased out, the face grows to 1.8 times its
// size, brightens to 1.9 and fades out, and then stays away.
export function zeroLook(ageMs: number): { scale: number; brightness: number; opacity: number } {
  const eased = ageMs >= BURST_MS ? 1 : cubicEase(0, 0.58, Math.max(0, ageMs) / BURST_MS);
  const round = (value: number) => Math.round(value * 1000) / 1000;
  return { scale: round(1 + 0.8 * eased), brightness: round(1 + 0.9 * eased), opacity: round(1 - eased) };
}

export function setStyle(element: HTMLElement, name: "opacity" | "transform" | "filter", value: string): void {
  if (element.style[name] !== value) element.style[name] = value;
}

// How long ago the loop first saw `element`, kept in `appeared` (zero the first time).
export function ageOf(element: Element, timeMs: number, appeared: WeakMap<Element, number>): number {
  let first = appeared.get(element);
  if (first === undefined) {
    first = timeMs;
    appeared.set(element, first);
  }
  return timeMs - first;
}

// Once a frame of the loop: when the band holds the countdown, its parts take the look of the
// time. `appeared` keeps when the loop first saw each digit and dot; without motion it does not
// sway.
export function stepCountdown(timeMs: number, band: Band, reduced: boolean, appeared: WeakMap<Element, number>): void {
  const countdown = document.querySelector<HTMLElement>(".countdown");
  if (!countdown || !middleIn(countdown.getBoundingClientRect(), band)) return;
  if (!reduced) setStyle(countdown, "transform", swayTransform(timeMs));
  const age = (element: Element) => ageOf(element, timeMs, appeared);
  for (const digit of countdown.querySelectorAll<HTMLElement>(".countdown-digit"))
    setStyle(digit, "opacity", String(flipOpacity(age(digit))));
  for (const dots of countdown.querySelectorAll<HTMLElement>(".countdown-dots"))
    setStyle(dots, "opacity", String(dotsOpacity(age(dots))));
  const beat = countdown.querySelector<HTMLElement>(".countdown-beat");
  if (beat) setStyle(beat, "transform", `scale(${beatScale(age(beat))})`);
  const zero = countdown.querySelector<HTMLElement>(".countdown-zero");
  if (zero) {
    const { scale, brightness, opacity } = zeroLook(age(zero));
    setStyle(zero, "transform", `scale(${scale})`);
    setStyle(zero, "filter", `brightness(${brightness})`);
    setStyle(zero, "opacity", String(opacity));
  }
}
