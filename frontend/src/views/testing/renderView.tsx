// Mounting a view over a fake back end in view tests.
import type { ComponentChild } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import { connectTransport } from "../../bridge";
import type { FakeTransport } from "../../bridge/fakeTransport";

export async function settle(rounds = 6): Promise<void> {
  for (let i = 0; i < rounds; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}

export interface Mounted {
  container: HTMLDivElement;
  fake: FakeTransport;
  find<E extends Element = HTMLElement>(selector: string): E;
  findAll<E extends Element = HTMLElement>(selector: string): E[];
  click(selector: string): Promise<void>;
  input(selector: string, value: string): Promise<void>;
  unmount(): Promise<void>;
}

export async function mountView(view: ComponentChild, fake: FakeTransport): Promise<Mounted> {
  connectTransport(fake);
  const container = document.createElement("div");
  document.body.append(container);
  await act(() => render(view, container));
  await settle();
  const find = <E extends Element>(selector: string) => {
    // The whole page: overlays are drawn in the body, outside the view.
    const element = document.body.querySelector<E>(selector);
    if (!element) throw new Error(`nothing matches ${selector}`);
    return element;
  };
  return {
    container,
    fake,
    find,
    findAll: <E extends Element>(selector: string) => [...document.body.querySelectorAll<E>(selector)],
    async click(selector) {
      await act(() => (find(selector) as unknown as HTMLElement).click());
      await settle();
    },
    async input(selector, value) {
      const field = find<HTMLInputElement>(selector);
      await act(() => {
        field.value = value;
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await settle();
    },
    async unmount() {
      await act(() => render(null, container));
      container.remove();
    },
  };
}
