// Runs before every test file: a text looked up under a key that its table lacks fails the test
// that drew it, instead of showing the bare key.
import { afterAll, afterEach, expect } from "vitest";
import { takeMissingKeys } from "./i18n";

afterEach(() => {
  expect(takeMissingKeys(), "translation keys without a text").toEqual([]);
});

// Preact runs effects after the next frame or, failing one, after 100 ms; a file's last effects
// must run before its page goes away, or their cancelAnimationFrame finds no page.
afterAll(() => new Promise<void>((done) => setTimeout(done, 150)));

// jsdom has no decode(); this one settles as the engine's does, once the picture loads or fails.
if (typeof HTMLImageElement !== "undefined" && !HTMLImageElement.prototype.decode) {
  HTMLImageElement.prototype.decode = function decode(this: HTMLImageElement) {
    return new Promise<void>((resolve, reject) => {
      this.addEventListener("load", () => resolve(), { once: true });
      this.addEventListener("error", () => reject(new DOMException("The picture cannot be decoded")), { once: true });
    });
  };
}
