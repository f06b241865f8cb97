import { afterEach, describe, expect, it } from "vitest";
import { FLASH_MS, FLASH_STEPS, flashOpacity, stepFlash } from "./flash";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("the flash at midnight", () => {
  it("held, lights up by 12 % of its time, fades out by its end and stays away, in twelfths", () => {
    expect(flashOpacity(0, FLASH_STEPS)).toBe(0);
    expect(flashOpacity(0.12 * FLASH_MS, FLASH_STEPS)).toBe(1);
    const times = Array.from({ length: 151 }, (_, i) => i * 10);
    const values = times.map((ms) => flashOpacity(ms, FLASH_STEPS));
    for (const v of values) expect(Number.isInteger(v * FLASH_STEPS)).toBe(true);
    const peak = values.indexOf(1);
    for (let i = 1; i < values.length; i++) {
      const change = values[i]! - values[i - 1]!;
      expect(i <= peak ? change >= 0 : change <= 0).toBe(true);
      // No step larger than one twelfth, however it is sampled.
      expect(Math.abs(change)).toBeLessThanOrEqual(1 / FLASH_STEPS + 1e-9);
    }
    // Eased out: most of the fade in its first half.
    expect(flashOpacity(180 + (FLASH_MS - 180) / 2, FLASH_STEPS)).toBeLessThan(0.35);
    for (const ms of [FLASH_MS, 5000, -1, Number.NaN]) expect(flashOpacity(ms, FLASH_STEPS)).toBe(0);
  });

  it("moving, changes on every frame of its rise and fade", () => {
    const values = Array.from({ length: 80 }, (_, i) => flashOpacity(i * 16.7, 0));
    for (let i = 1; i < values.length; i++) expect(values[i]).not.toBe(values[i - 1]);
  });

  it("sets the flash from when the loop first saw it", () => {
    const flash = document.createElement("div");
    const seen = new WeakMap<object, number>();
    stepFlash(flash, 4000, true, seen);
    expect(flash.style.opacity).toBe("0");
    stepFlash(flash, 4000 + 0.12 * FLASH_MS, true, seen);
    expect(flash.style.opacity).toBe("1");
    stepFlash(flash, 4000 + FLASH_MS, true, seen);
    expect(flash.style.opacity).toBe("0");
    expect(() => stepFlash(null, 9000, true, seen)).not.toThrow();
  });
});
