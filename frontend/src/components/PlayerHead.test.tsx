// The head picture's way through its addresses when they cannot be shown.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { headCandidates } from "./playerHead";
import { PlayerHead } from "./PlayerHead";

const source = { name: "Notch", microsoft: false, size: 96 };
const [first, second] = headCandidates(source);
let container: HTMLDivElement;
let restore: (() => void) | null = null;

afterEach(async () => {
  await act(() => render(null, container));
  container.remove();
  restore?.();
  restore = null;
});

// Past Preact's after-frame effects (a frame, or 100 ms without one).
const afterEffects = () => new Promise<void>((done) => setTimeout(done, 150));
const image = () => container.querySelector("img");

function draw() {
  container = document.createElement("div");
  document.body.append(container);
  render(<PlayerHead {...source} class="h-24 w-24" />, container);
}

// Every image counts as done without a picture, as the engine reports an address it has seen fail.
function everyImageBroken() {
  const prototype = HTMLImageElement.prototype;
  const complete = Object.getOwnPropertyDescriptor(prototype, "complete");
  const width = Object.getOwnPropertyDescriptor(prototype, "naturalWidth");
  Object.defineProperty(prototype, "complete", { configurable: true, get: () => true });
  Object.defineProperty(prototype, "naturalWidth", { configurable: true, get: () => 0 });
  restore = () => {
    if (complete) Object.defineProperty(prototype, "complete", complete);
    if (width) Object.defineProperty(prototype, "naturalWidth", width);
  };
}

describe("player head", () => {
  it("moves on when an address fails before the head's first effects ran", async () => {
    draw();
    expect(image()?.getAttribute("src")).toBe(first);
    image()?.dispatchEvent(new Event("error"));
    await afterEffects();
    expect(image()?.getAttribute("src")).toBe(second);
    image()?.dispatchEvent(new Event("error"));
    await afterEffects();
    expect(image()).toBeNull();
    expect(container.querySelector("[data-default-head]")).not.toBeNull();
  });

  it("draws the face when every address is done without a picture and no error event comes", async () => {
    everyImageBroken();
    draw();
    await afterEffects();
    expect(image()).toBeNull();
    expect(container.querySelector("[data-default-head]")).not.toBeNull();
  });
});
