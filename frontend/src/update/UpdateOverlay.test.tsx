import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Dialog } from "../components/Dialog";
import { UpdateOverlay } from "./UpdateOverlay";
import { type UpdateState, useUpdateStore } from "./updateStore";

let container: HTMLDivElement;
// The overlay is drawn at the page's root, outside the container.
const $ = (selector: string) => document.querySelector<HTMLElement>(selector);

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
    expect($("[data-update-overlay]")).toBeNull();
  });

  it.each([
    { phase: "downloading", title: "Update available", line: "Downloading changes...", label: "Downloading" },
    { phase: "installing", title: "Installing update", line: "Installing changes...", label: "Installing" },
    { phase: "restarting", title: "Restarting Kelo | Launcher", line: "Applying update...", label: "Applying" },
    { phase: "error", title: "Update interrupted", line: "The update could not be completed.", label: "Error" },
  ] as const)("shows the $phase phase", ({ phase, title, line, label }) => {
    show({ version: "1.16.0", progress: 42, phase });
    const text = $("[data-update-overlay]")?.textContent ?? "";
    expect($("[data-update-overlay] h2")?.textContent).toBe(title);
    expect($("[data-update-status]")?.textContent).toBe(line);
    expect(text).toContain(label);
    expect(text).toContain("Version 1.16.0");
    expect($("[data-update-progress]")?.textContent).toBe("42%");
    const button = $("[data-update-overlay] button");
    if (phase === "error") expect(button?.textContent).toBe("Cerrar");
    else {
      expect(button).toBeNull();
      expect(text).toContain("La aplicación se reiniciará automáticamente al terminar.");
    }
  });

  it("shows the failure's message and closes with Cerrar", () => {
    show({ version: "1.16.0", progress: 10, phase: "error", detail: "The update's signature does not match the file" });
    expect($("[data-update-status]")?.textContent).toBe("The update's signature does not match the file");
    act(() => $("[data-update-overlay] button")?.click());
    expect(useUpdateStore.getState().update).toBeNull();
    expect($("[data-update-overlay]")).toBeNull();
  });

  it("leaves nothing under it usable, an open dialog included, and gives it back when it goes", () => {
    const page = document.createElement("div");
    document.body.append(page);
    let closed = 0;
    act(() =>
      render(
        <>
          <button type="button" data-topbar="settings" />
          <Dialog title="Account" maxWidth={520} onClose={() => closed++}>
            <input data-in-dialog />
          </Dialog>
        </>,
        page,
      ),
    );
    const dialogLayer = $("[role=dialog]")!.closest<HTMLElement>("[data-layer]")!;
    expect([page.hasAttribute("inert"), dialogLayer.hasAttribute("inert")]).toEqual([true, false]);

    show({ version: "1.16.0", progress: 10, phase: "downloading" });
    const overlayLayer = $("[data-update-overlay]")!.closest<HTMLElement>("[data-layer]")!;
    expect(overlayLayer.parentElement).toBe(document.body);
    const inert = [container, page, dialogLayer, overlayLayer].map((e) => e.hasAttribute("inert"));
    expect(inert).toEqual([true, true, true, false]);
    expect($("[role=alertdialog]")!.contains(document.activeElement)).toBe(true);
    // Escape belongs to the top layer: the dialog under the overlay stays.
    act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(closed).toBe(0);

    show({ version: "1.16.0", progress: 10, phase: "error" });
    act(() => $("[data-update-overlay] button")?.click());
    expect([container, page, dialogLayer].map((e) => e.hasAttribute("inert"))).toEqual([true, true, false]);
    act(() => render(null, page));
    page.remove();
    expect(container.hasAttribute("inert")).toBe(false);
  });
});
