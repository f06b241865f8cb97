// For tests: the page's animation frames come only when the test runs one.
import { vi } from "vitest";

// Stubs requestAnimationFrame (undone by vi.unstubAllGlobals); the function runs the frames asked
// for so far at the time given.
export function stubAnimationFrames(): (timeMs: number) => void {
  let frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  return (timeMs) => {
    const pending = frames;
    frames = [];
    for (const callback of pending) callback(timeMs);
  };
}
