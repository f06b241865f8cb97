// An element's opacity, vertical offset and scale animated by the engine's own animations; the end
// stays on the element as its style. A page without them (the test DOM) shows the end at once.

export interface Motion {
  opacity?: readonly [number, number];
  y?: readonly [number, number];
  scale?: readonly [number, number];
}

// Seconds; an ease, or a spring of that bounce (0: none) that settles within the duration.
export type Timing = { duration: number; ease?: keyof typeof EASES } | { duration: number; bounce: number };

// Each ease as CSS's cubic-bezier(x1, 0, x2, 1).
const EASES = {
  easeIn: [0.42, 1],
  easeOut: [0, 0.58],
  easeInOut: [0.42, 0.58],
} as const;

// A damped spring from 0 to 1 of that bounce, its swing shrunk to about a thousandth at t = 1.
export function springCurve(bounce: number): (t: number) => number {
  const damping = Math.min(Math.max(1 - bounce, 0.05), 1);
  // Critically damped, the swing decays by (1 + frequency t) e^(-frequency t).
  const frequency = (Math.log(1000) + (damping >= 1 ? 2.2 : 0)) / damping;
  const swing = frequency * Math.sqrt(Math.max(1 - damping * damping, 0));
  return (t) => {
    if (t >= 1) return 1;
    const decay = Math.exp(-damping * frequency * t);
    if (swing === 0) return 1 - decay * (1 + frequency * t);
    return 1 - decay * (Math.cos(swing * t) + ((damping * frequency) / swing) * Math.sin(swing * t));
  };
}

// The spring as samples of a CSS `linear()` easing.
export function springEasing(bounce: number, samples = 40): string {
  const curve = springCurve(bounce);
  const points: string[] = [];
  for (let i = 0; i <= samples; i++) points.push(curve(i / samples).toFixed(4));
  return `linear(${points.join(", ")})`;
}

function easingOf(timing: Timing): string {
  if ("bounce" in timing) return springEasing(timing.bounce);
  const [x1, x2] = EASES[timing.ease ?? "easeInOut"];
  return `cubic-bezier(${x1}, 0, ${x2}, 1)`;
}

function transformAt(motion: Motion, end: 0 | 1): string {
  const y = motion.y?.[end] ?? 0;
  const scale = motion.scale?.[end] ?? 1;
  if (y === 0 && scale === 1) return "none";
  return `translateY(${y}px) scale(${scale})`;
}

function frame(motion: Motion, end: 0 | 1): Keyframe {
  const keyframe: Keyframe = {};
  if (motion.opacity) keyframe.opacity = motion.opacity[end];
  if (motion.y || motion.scale) keyframe.transform = transformAt(motion, end);
  return keyframe;
}

function keepEnd(element: HTMLElement, motion: Motion): void {
  if (motion.opacity) element.style.opacity = String(motion.opacity[1]);
  if (motion.y || motion.scale) element.style.transform = transformAt(motion, 1);
}

const running = new WeakMap<HTMLElement, Animation>();

// Resolves when the animation has ended or was replaced by a later one of the same element.
export function animate(element: HTMLElement, motion: Motion, timing: Timing): Promise<void> {
  running.get(element)?.cancel();
  running.delete(element);
  if (typeof element.animate !== "function") {
    keepEnd(element, motion);
    return Promise.resolve();
  }
  const animation = element.animate([frame(motion, 0), frame(motion, 1)], {
    duration: timing.duration * 1000,
    easing: easingOf(timing),
    fill: "forwards",
  });
  running.set(element, animation);
  return animation.finished.then(
    () => {
      keepEnd(element, motion);
      animation.cancel();
      running.delete(element);
    },
    () => {},
  );
}
