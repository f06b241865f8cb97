import { describe, expect, it } from "vitest";
import { markMissingBackdropBlur } from "./backdrop";

describe("markMissingBackdropBlur", () => {
  it.each([
    { said: false, mark: "none" },
    { said: true, mark: undefined },
    { said: undefined, mark: undefined },
  ])("marks the root only when the shell says there is no blur ($said)", ({ said, mark }) => {
    const root = document.createElement("html");
    markMissingBackdropBlur(root, { __KELO_BACKDROP_BLUR__: said } as Window);
    expect(root.dataset.backdrop).toBe(mark);
  });
});
