import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ProjectIcon } from "./ContentCard";

describe("project icon", () => {
  let container: HTMLDivElement;
  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
  });
  afterEach(() => {
    render(null, container);
    container.remove();
  });

  const shown = () =>
    container.querySelector("[data-project-icon]")
      ? `picture ${container.querySelector("img")?.getAttribute("src")}`
      : container.querySelector("[data-project-icon-fallback]")
        ? "cube"
        : "nothing";

  it("shows the cube when there is no icon, or its picture fails, and tries a new address again", async () => {
    await act(() => render(<ProjectIcon url="" size={48} />, container));
    expect(shown()).toBe("cube");

    await act(() => render(<ProjectIcon url="http://127.0.0.1:9/a.png" size={48} />, container));
    expect(shown()).toBe("picture http://127.0.0.1:9/a.png");
    await act(() => {
      container.querySelector("img")!.dispatchEvent(new Event("error"));
    });
    expect(shown()).toBe("cube");

    await act(() => render(<ProjectIcon url="http://127.0.0.1:9/b.png" size={48} />, container));
    expect(shown()).toBe("picture http://127.0.0.1:9/b.png");
  });
});
