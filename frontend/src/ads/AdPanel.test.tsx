import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { builtInAdPage, forgetSharedAdHtml } from "./adContent";
import { AdPanel } from "./AdPanel";

let container: HTMLDivElement;
let answer: () => Response;
let fetchMock: ReturnType<typeof vi.fn>;

function frames(width: number) {
  return (
    <>
      <AdPanel side="left" pageWidth={width} />
      <AdPanel side="right" pageWidth={width} />
    </>
  );
}

async function show(node: preact.ComponentChild) {
  await act(async () => {
    render(node, container);
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });
}

const iframes = () => [...container.querySelectorAll("iframe")];

describe("AdPanel", () => {
  beforeEach(() => {
    forgetSharedAdHtml();
    fetchMock = vi.fn(async () => answer());
    vi.stubGlobal("fetch", fetchMock);
    answer = () => new Response("<p>ad</p>", { status: 200 });
    container = document.createElement("div");
    document.body.append(container);
  });
  afterEach(() => {
    render(null, container);
    container.remove();
    vi.unstubAllGlobals();
  });

  it.each([
    { width: 1559, displayed: false },
    { width: 1560, displayed: true },
  ])("at $width px the frames are displayed: $displayed", async ({ width, displayed }) => {
    await show(frames(width));
    expect(iframes()).toHaveLength(2);
    for (const frame of iframes()) expect(frame.classList.contains("hidden")).toBe(!displayed);
  });

  it("is sandboxed without same-origin and top navigation, 160 × 300, titled by its side", async () => {
    await show(frames(1600));
    const [left, right] = iframes();
    for (const frame of [left, right]) {
      const sandbox = frame?.getAttribute("sandbox")?.split(" ") ?? [];
      expect(sandbox).toEqual(["allow-scripts", "allow-popups"]);
      expect(frame?.getAttribute("width")).toBe("160");
      expect(frame?.getAttribute("height")).toBe("300");
    }
    expect(left?.getAttribute("title")).toBe("Publicidad left");
    expect(right?.getAttribute("title")).toBe("Publicidad right");
  });

  it("shows the maker's HTML in both frames from one request", async () => {
    await show(frames(1600));
    expect(iframes().map((f) => f.getAttribute("srcdoc"))).toEqual(["<p>ad</p>", "<p>ad</p>"]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(fetchMock.mock.calls[0]?.[0]).toMatch(/\/launcher\/ad\/160x300$/);
    expect(fetchMock.mock.calls[0]?.[1]).toMatchObject({ cache: "no-store" });
  });

  it("keeps the built-in page on a 404 and asks no second time when the frames come back", async () => {
    answer = () => new Response("missing", { status: 404 });
    await show(frames(1600));
    expect(iframes().map((f) => f.getAttribute("srcdoc"))).toEqual([builtInAdPage(), builtInAdPage()]);
    await show(null);
    await show(frames(1600));
    expect(iframes().map((f) => f.getAttribute("srcdoc"))).toEqual([builtInAdPage(), builtInAdPage()]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});

describe("builtInAdPage", () => {
  it("sets the network's options and loads its script from /22/ and the key", () => {
    const page = builtInAdPage("https://net.example", "0123456789abcdef0123456789abcdef");
    expect(page).toContain(
      'atOptions={"key":"0123456789abcdef0123456789abcdef","format":"iframe","height":300,"width":160,"params":{}}',
    );
    expect(page).toContain('<script src="https://net.example/22/0123456789abcdef0123456789abcdef"></script>');
    expect(page).toContain("background:transparent");
  });

  it.each([
    ["https://net.example", "not-a-key"],
    ["http://net.example", "0123456789abcdef0123456789abcdef"],
    ['https://x"></script><script>alert(1)</script>', "0123456789abcdef0123456789abcdef"],
  ])("loads no script with host %s and key %s", (host, key) => {
    expect(builtInAdPage(host, key)).not.toContain("<script");
  });
});
