// The page's own animations that end (the views' motions, the buttons' colour fades, the
// settings tabs' fades) while an effect loop runs and the window paints on the processor. Each
// frame the engine repaints the box around all that changed: a view's step together with the band
// made it repaint most of the window, and as frames grew slower more of them held a new step. The
// loops therefore hold every such animation and step them on every other frame, one that shows no
// band; the frames between show the band alone.

// Each held animation and where its current time was zero, on the document's timeline.
const held = new Map<Animation, number>();
let decided = -1;
let motionTurn = false;

function paintsOnProcessor(): boolean {
  return document.documentElement.dataset.backdrop === "none";
}

function timelineNow(fallbackMs: number): number {
  const now = document.timeline?.currentTime;
  return typeof now === "number" ? now : fallbackMs;
}

function targetOf(animation: Animation): Element | null | undefined {
  return (animation.effect as KeyframeEffect | null)?.target;
}

function ownedByLayer(animation: Animation): boolean {
  return targetOf(animation)?.closest("[data-seasonal-layer]") != null;
}

// Holds the page's animations that began since the last frame, and forgets those that ended or
// were cancelled; one whose element left the page runs on its own again, so that whoever waits for
// its end is not kept waiting.
function collect(nowMs: number): void {
  for (const [animation, start] of held) {
    if (animation.playState === "idle" || animation.playState === "finished") held.delete(animation);
    else if (!targetOf(animation)?.isConnected) {
      held.delete(animation);
      resume(animation, start, nowMs);
    }
  }
  if (typeof document.getAnimations !== "function") return;
  for (const animation of document.getAnimations()) {
    if (held.has(animation) || animation.playState !== "running" || ownedByLayer(animation)) continue;
    // One that never ends (a spinner) keeps running on its own: held, every band would show half as often.
    const end = animation.effect?.getComputedTiming().endTime;
    if (typeof end !== "number" || !Number.isFinite(end)) continue;
    const current = Number(animation.currentTime ?? 0);
    const rate = animation.playbackRate || 1;
    animation.pause();
    held.set(animation, nowMs - current / rate);
  }
}

// Moves each held animation to the time; one that reaches its end finishes.
function step(nowMs: number): void {
  for (const [animation, start] of held) {
    const rate = animation.playbackRate || 1;
    const time = (nowMs - start) * rate;
    const end = Number(animation.effect?.getComputedTiming().endTime);
    const ended = rate < 0 ? time <= 0 : time >= end;
    if (ended) {
      held.delete(animation);
      animation.finish();
    } else animation.currentTime = time;
  }
}

// Once a frame: whether frame number `frame` steps the page's animations and shows no band. While
// any is held, the frames take turns; otherwise every frame shows its band.
export function pageMotionTurn(frame: number, timeMs: number): boolean {
  if (frame === decided) return motionTurn;
  const wasMotion = decided === frame - 1 && motionTurn;
  decided = frame;
  motionTurn = false;
  if (!paintsOnProcessor()) {
    releaseMotions(timeMs);
    return false;
  }
  const now = timelineNow(timeMs);
  collect(now);
  if (held.size > 0 && !wasMotion) {
    step(now);
    motionTurn = true;
  }
  return motionTurn;
}

// The animations run on their own again, from where their time has come to (no loop runs any more,
// or the page is hidden).
export function releaseMotions(timeMs: number): void {
  if (held.size === 0) return;
  const now = timelineNow(timeMs);
  for (const [animation, start] of held) resume(animation, start, now);
  held.clear();
}

function resume(animation: Animation, start: number, nowMs: number): void {
  animation.currentTime = (nowMs - start) * (animation.playbackRate || 1);
  animation.play();
}
