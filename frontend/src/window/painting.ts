// The one answer to "does this window paint on the processor?". Where the machine has no GPU the
// shell paints the web view on the processor and says so before the page's scripts run
// (`window.__KELO_PAINTING__ = "processor"`, see src/shell/BRIDGE.md). It is read once, at the
// first question; the seasonal layers' frame loop draws lighter there, and the root marks that the
// engine draws no backdrop blur (app/backdrop.ts). Nothing else asks.

declare global {
  interface Window {
    __KELO_PAINTING__?: string;
  }
}

// What the shell's note says, read from `target`.
export function readPainting(target: Pick<Window, "__KELO_PAINTING__">): "processor" | "gpu" {
  return target.__KELO_PAINTING__ === "processor" ? "processor" : "gpu";
}

let answer: boolean | undefined;

export function paintsOnProcessor(): boolean {
  answer ??= readPainting(window) === "processor";
  return answer;
}
