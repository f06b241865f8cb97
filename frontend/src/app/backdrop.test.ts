import { describe, expect, it } from "vitest";
import { markMissingBackdropBlur } from "./backdrop";

describe("markMissingBackdropBlur", () => {
  it.each([
    { processor: true, mark: "none" },
    { processor: false, mark: undefined },
  ])("marks the root only where the window paints on the processor ($processor)", ({ processor, mark }) => {
    const root = document.createElement("html");
    markMissingBackdropBlur(root, processor);
    expect(root.dataset.backdrop).toBe(mark);
  });
});
