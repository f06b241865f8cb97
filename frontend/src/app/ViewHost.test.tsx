import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ViewHost } from "./ViewHost";
import type { View } from "./views";

// Animations as the animation library runs them: a new one on an element stops the one running
// there, and a stopped animation never finishes.
const running = new Map<Element, () => void>();
function animation(element: HTMLElement | null): Promise<void> {
  if (!element) return Promise.resolve();
  running.delete(element);
  return new Promise((resolve) => {
    running.set(element, resolve);
    setTimeout(() => {
      if (running.get(element) !== resolve) return;
      running.delete(element);
      resolve();
    }, 5);
  });
}
vi.mock("./transitions", () => ({ playExit: animation, playEntry: animation }));

async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((r) => setTimeout(r, 10)));
}

describe("ViewHost", () => {
  let container: HTMLDivElement;
  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
  });
  afterEach(() => {
    render(null, container);
    container.remove();
    running.clear();
  });

  const host = (view: View, reentry: boolean) =>
    render(<ViewHost view={view} reduced={false} reentry={reentry} render={(v) => <p>{v}</p>} />, container);

  it("shows a view chosen before the settings arrived once they do", async () => {
    host("dashboard", false);
    await settle();
    act(() => host("settings", false));
    act(() => host("settings", true));
    await settle();
    expect(container.querySelector("[data-shown-view]")?.getAttribute("data-shown-view")).toBe("settings");
    expect(container.textContent).toBe("settings");
  });

  it("brings the dashboard in again when the settings arrive while it is shown", async () => {
    host("dashboard", false);
    await settle();
    act(() => host("dashboard", true));
    expect(running.size).toBe(1);
    await settle();
    expect(container.textContent).toBe("dashboard");
  });
});
