import { render } from "preact";
import { act } from "preact/test-utils";
import { describe, expect, it } from "vitest";
import { createStore } from "./createStore";

describe("createStore", () => {
  it("redraws a reader only when the part it reads changes", async () => {
    const store = createStore<{ a: number; b: number; bump(): void }>((set, get) => ({
      a: 0,
      b: 0,
      bump: () => set({ a: get().a + 1 }),
    }));
    let draws = 0;
    function Reader() {
      draws++;
      return <span>{store((s) => s.a)}</span>;
    }
    const box = document.createElement("div");
    await act(() => render(<Reader />, box));
    expect([box.textContent, draws]).toEqual(["0", 1]);

    await act(() => store.getState().bump());
    expect([box.textContent, draws]).toEqual(["1", 2]);

    await act(() => store.setState({ b: 5 }));
    expect(draws).toBe(2);

    await act(() => store.setState((s) => ({ a: s.a + 10 })));
    expect([box.textContent, draws]).toEqual(["11", 3]);
    await act(() => render(null, box));
  });

  it("tells subscribers the new and the previous record", () => {
    const store = createStore<{ n: number }>(() => ({ n: 1 }));
    const seen: Array<[number, number]> = [];
    const stop = store.subscribe((next, previous) => seen.push([next.n, previous.n]));
    store.setState({ n: 2 });
    stop();
    store.setState({ n: 3 });
    expect(seen).toEqual([[2, 1]]);
  });
});
