import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useUpdateStore } from "./updateStore";
import { CHECK_INTERVAL_MS, useUpdateChecks } from "./useUpdateChecks";

const initial = useUpdateStore.getState();

function Root() {
  useUpdateChecks();
  return null;
}

describe("useUpdateChecks", () => {
  let container: HTMLDivElement;
  const check = vi.fn(async () => {});
  beforeEach(() => {
    vi.useFakeTimers();
    check.mockClear();
    useUpdateStore.setState({ check });
    container = document.createElement("div");
    act(() => render(<Root />, container));
  });
  afterEach(() => {
    act(() => render(null, container));
    useUpdateStore.setState(initial);
    vi.useRealTimers();
  });

  it("checks forced at start, unforced on focus and every 360 minutes, and stops when unmounted", () => {
    expect(check.mock.calls).toEqual([[true]]);
    window.dispatchEvent(new Event("focus"));
    expect(check.mock.calls).toEqual([[true], [false]]);
    vi.advanceTimersByTime(CHECK_INTERVAL_MS);
    expect(check.mock.calls).toEqual([[true], [false], [false]]);
    act(() => render(null, container));
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(CHECK_INTERVAL_MS);
    expect(check).toHaveBeenCalledTimes(3);
  });
});
