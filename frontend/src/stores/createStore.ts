// A small observable record: read it anywhere, and a component that reads a part of it is
// redrawn when that part changes.
import { useLayoutEffect, useReducer, useRef } from "preact/hooks";

type Listener<S> = (state: S, previous: S) => void;
export type SetState<S> = (patch: Partial<S> | ((state: S) => Partial<S>)) => void;

export interface Store<S> {
  (): S;
  <T>(selector: (state: S) => T): T;
  getState(): S;
  setState: SetState<S>;
  subscribe(listener: Listener<S>): () => void;
}

export function createStore<S extends object>(build: (set: SetState<S>, get: () => S) => S): Store<S> {
  const listeners = new Set<Listener<S>>();
  let state: S;

  const getState = () => state;
  const setState: SetState<S> = (patch) => {
    const previous = state;
    const changes = typeof patch === "function" ? patch(state) : patch;
    state = { ...state, ...changes };
    for (const listener of [...listeners]) listener(state, previous);
  };
  const subscribe = (listener: Listener<S>) => {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };

  state = build(setState, getState);

  function useStore<T>(selector?: (state: S) => T): T | S {
    const select = selector ?? ((s: S) => s);
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    const selected = select(state);
    const last = useRef(selected);
    const latest = useRef(select);
    last.current = selected;
    latest.current = select;
    useLayoutEffect(() => {
      const stop = subscribe((next) => {
        if (!Object.is(latest.current(next), last.current)) redraw(0);
      });
      // A change between the draw and the subscription.
      if (!Object.is(latest.current(state), last.current)) redraw(0);
      return stop;
    }, []);
    return selected;
  }

  return Object.assign(useStore as Store<S>, { getState, setState, subscribe });
}
