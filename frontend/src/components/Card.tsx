import type { ComponentChildren } from "preact";

// A panel that groups a screen's controls.
export function Card({ children, class: extra = "" }: { children?: ComponentChildren; class?: string }) {
  return <div class={`kelo-panel rounded-2xl p-5 ${extra}`}>{children}</div>;
}
