import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { UpdateOverlay } from "./UpdateOverlay";
import { type UpdateState, useUpdateStore } from "./updateStore";

let container: HTMLDivElement;

function show(update: UpdateState | null) {
  act(() => useUpdateStore.setState({ update }));
}

describe("UpdateOverlay", () => {
  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
    act(() => render(<UpdateOverlay />, container));
  });
  afterEach(() => {
    act(() => render(null, container));
    container.remove();
    useUpdateStore.setState({ update: null });
  });

  it("is absent without an update", () => {
    show(null);
    expect(container.innerHTML).toBe("");
  });

  it.each([
    { phase: "downloading", title: "Update available", line: "Downloading changes...", label: "Downloading" },
    { phase: "installing", title: "Installing update", line: "Installing changes...", label: "Installing" },
    { phase: "restarting", title: "Restarting Kelo | Launcher", line: "Applying update...", label: "Applying" },
    { phase: "error", title: "Update interrupted", line: "The update could not be completed.", label: "Error" },
  ] as const)("shows the $phase phase", ({ phase, title, line, label }) => {
    show({ version: "1.16.0", progress: 42, phase });
    const text = container.textContent ?? "";
    expect(container.querySelector("h2")?.textContent).toBe(title);
    expect(container.querySelector("[data-update-status]")?.textContent).toBe(line);
    expect(text).toContain(label);
    expect(text).toContain("Version 1.16.0");
    expect(container.querySelector("[data-update-progress]")?.textContent).toBe("42%");
    const button = container.querySelector("button");
    if (phase === "error") expect(button?.textContent).toBe("Cerrar");
    else {
      expect(button).toBeNull();
      expect(text).toContain("La aplicación se reiniciará automáticamente al terminar.");
    }
  });

  it("shows the failure's message and closes with Cerrar", () => {
    show({ version: "1.16.0", progress: 10, phase: "error", detail: "The update's signature does not match the file" });
    expect(container.querySelector("[data-update-status]")?.textContent).toBe(
      "The update's signature does not match the file",
    );
    act(() => container.querySelector("button")?.click());
    expect(useUpdateStore.getState().update).toBeNull();
    expect(container.innerHTML).toBe("");
  });
});
