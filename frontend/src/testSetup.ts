// Runs before every test file: a text looked up under a key that its table lacks fails the test
// that drew it, instead of showing the bare key.
import { afterEach, expect } from "vitest";
import { takeMissingKeys } from "./i18n";

afterEach(() => {
  expect(takeMissingKeys(), "translation keys without a text").toEqual([]);
});
