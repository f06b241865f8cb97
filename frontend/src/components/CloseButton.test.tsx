// The close button of a dialog and of the opened screenshot: labelled in the page's language,
// it closes what it is drawn in.
import type { ComponentChild } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setLocale } from "../i18n";
import { ScreenshotViewer } from "../views/screenshots/components/ScreenshotViewer";
import { Dialog } from "./Dialog";

const shot = { id: "s", instanceId: "i", fileName: "a.png", modified: 0, dataUrl: "data:image/png;base64,AA==" };
let container: HTMLDivElement | null = null;

afterEach(async () => {
  await act(() => render(null, container!));
  container?.remove();
  await setLocale("en");
});

describe("close button", () => {
  it.each([
    ["a dialog", "[data-dialog-close]", (close: () => void) => <Dialog title="T" maxWidth={400} onClose={close} />],
    [
      "the opened screenshot",
      "[data-viewer-close]",
      (close: () => void) => <ScreenshotViewer item={shot} onClose={close} />,
    ],
  ] as Array<[string, string, (close: () => void) => ComponentChild]>)("of %s", async (_, selector, draw) => {
    await setLocale("es");
    const close = vi.fn();
    container = document.createElement("div");
    document.body.append(container);
    await act(() => render(draw(close), container!));
    const button = document.body.querySelector<HTMLButtonElement>(selector)!;
    expect([button.title, button.getAttribute("aria-label")]).toEqual(["Cerrar", "Cerrar"]);
    expect(button.querySelector("svg[aria-hidden=true]")).not.toBeNull();
    await act(() => button.click());
    expect(close).toHaveBeenCalledTimes(1);
  });
});
