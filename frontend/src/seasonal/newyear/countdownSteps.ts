// The countdown's motions, set by the fireworks' loop: its sway, each new digit's flip in about
// its horizontal axis, the blinking dots, the last ten seconds' beat and the burst away at
// midnight. With a GPU they move on every frame. When the loop draws lighter (frameLoop.ts) they
// change on a frame whose band holds the countdown, and the sway in held steps of the one curve:
// moving on timing of their own, they changed the countdown's box on frames that showed another
// band, and the engine then repainted everything between that band and the countdown. While a
// view change has the frames the loop steps the countdown alone, on every frame.
import { EASE_OUT, eased, rounded, swing, cyclePhase } from "../curve";
import { type Band, middleIn } from "../frameLoop";

export const SWAY_CYCLE_MS = 7000;
export const SWAY_STEPS = 48;
export const FLIP_MS = 550;
export const DOTS_CYCLE_MS = 1000;
export const BEAT_MS = 1000;
export const BURST_MS = 1700;

// The sway's tilt at a time: from rotateX(16deg) rotateY(-7deg) to rotateX(12deg) rotateY(7deg) and
// back, eased in and out, in `steps` held steps (none: as it moves).
export function swayAt(timeMs: number, steps: number): { x: number; y: number } {
  const e = swing(timeMs, SWAY_CYCLE_MS, steps);
  return { x: rounded(16 - 4 * e), y: rounded(-7 + 14 * e) };
}

export function swayTransform(timeMs: number, steps: number): string {
  const { x, y } = swayAt(timeMs, steps);
  return `rotateX(${x}deg) rotateY(${y}deg)`;
}

// A digit `ageMs` after it appeared: over 0.55 s, eased out, it turns about its horizontal axis
// from edge-on (-90°) to facing the viewer and fades in.
export function flipLook(ageMs: number): { turn: number; opacity: number } {
  if (ageMs >= FLIP_MS) return { turn: 0, opacity: 1 };
  const e = eased(EASE_OUT, Math.max(0, ageMs) / FLIP_MS);
  return { turn: rounded(-90 * (1 - e), 2), opacity: rounded(e) };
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
  return rounded(1.07 - 0.07 * eased(EASE_OUT, into / 0.35), 4);
}

// The burst away `ageMs` after midnight: over 1.7 s, eased out, the face grows to 1.8 times its
// size, brightens to 1.9 and fades out, and then stays away.
export function zeroLook(ageMs: number): { scale: number; brightness: number; opacity: number } {
  const e = eased(EASE_OUT, Math.max(0, ageMs) / BURST_MS);
  return { scale: rounded(1 + 0.8 * e), brightness: rounded(1 + 0.9 * e), opacity: rounded(1 - e) };
}

export function setStyle(element: HTMLElement, name: "opacity" | "transform" | "filter", value: string): void {
  if (element.style[name] !== value) element.style[name] = value;
}

// How long ago the loop first saw `key`, kept in `appeared` (zero the first time).
export function ageOf(key: object, timeMs: number, appeared: WeakMap<object, number>): number {
  let first = appeared.get(key);
  if (first === undefined) {
    first = timeMs;
    appeared.set(key, first);
  }
  return timeMs - first;
}

// The countdown's elements, handed to the loop by the countdown as they mount: the swaying box,
// the face that beats and bursts (which of the two it does, and a key new each time that changes),
// each shown digit and the dots.
export interface CountdownParts {
  root: HTMLElement | null;
  face: HTMLElement | null;
  state: "" | "beat" | "zero";
  stateKey: object;
  digits: Set<HTMLElement>;
  dots: Set<HTMLElement>;
}

export function countdownParts(): CountdownParts {
  return { root: null, face: null, state: "", stateKey: {}, digits: new Set(), dots: new Set() };
}

// What the loop hands the countdown's step each frame.
export interface CountdownFrame {
  timeMs: number;
  band: Band;
  held: boolean;
  reduced: boolean;
}

// Once a frame of the loop: when the band holds the countdown, its parts take the look of the
// time. `appeared` keeps when the loop first saw each digit, the dots and the face's beat and
// burst; without motion it stays tilted as the sway starts.
export function stepCountdown(
  parts: CountdownParts,
  { timeMs, band, held, reduced }: CountdownFrame,
  appeared: WeakMap<object, number>,
): void {
  const { root, face } = parts;
  if (!root?.isConnected || !middleIn(root.getBoundingClientRect(), band)) return;
  setStyle(root, "transform", swayTransform(reduced ? 0 : timeMs, held ? SWAY_STEPS : 0));
  const age = (key: object) => ageOf(key, timeMs, appeared);
  for (const digit of parts.digits) {
    const { turn, opacity } = flipLook(age(digit));
    setStyle(digit, "transform", turn === 0 ? "none" : `rotateX(${turn}deg)`);
    setStyle(digit, "opacity", String(opacity));
  }
  for (const dots of parts.dots) setStyle(dots, "opacity", String(dotsOpacity(age(dots))));
  if (!face) return;
  const look =
    parts.state === "beat"
      ? { scale: beatScale(age(parts.stateKey)), brightness: 1, opacity: 1 }
      : parts.state === "zero"
        ? zeroLook(age(parts.stateKey))
        : { scale: 1, brightness: 1, opacity: 1 };
  setStyle(face, "transform", look.scale === 1 ? "none" : `scale(${look.scale})`);
  setStyle(face, "filter", look.brightness === 1 ? "none" : `brightness(${look.brightness})`);
  setStyle(face, "opacity", String(look.opacity));
}
