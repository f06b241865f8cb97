import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { pageOf } from "../../components/paging";
import { FakeTransport } from "../../bridge/fakeTransport";
import type { ScreenshotInfo } from "../../bridge/records";
import { type Mounted, mountView, settle } from "../testing/renderView";
import { caption, SCREENSHOTS_PAGE_SIZE, useScreenshotsStore } from "./screenshotsStore";
import { ScreenshotsView } from "./ScreenshotsView";

const shot = (i: number, instanceId = "root"): ScreenshotInfo => ({
  id: `s${i}`,
  instanceId,
  fileName: `2024-01-0${i % 10}_12.00.00.png`,
  modified: i,
  dataUrl: "data:image/png;base64,iVBORw0KGgo=",
});

let view: Mounted;
afterEach(async () => {
  await view?.unmount();
  vi.restoreAllMocks();
});

describe("screenshots page table", () => {
  it.each([
    [0, 1, 1, [0]],
    [8, 1, 1, [8]],
    [9, 2, 2, [8, 1]],
    [17, 3, 9, [8, 8, 1]],
  ])("%d screenshots make %d pages", (count, pages, chosen, sizes) => {
    const list = Array.from({ length: count }, (_, i) => shot(i));
    expect(pageOf(list, chosen, SCREENSHOTS_PAGE_SIZE).pageCount).toBe(pages);
    expect(pageOf(list, chosen, SCREENSHOTS_PAGE_SIZE).page).toBe(Math.min(chosen, pages));
    expect(sizes.map((_, p) => pageOf(list, p + 1, SCREENSHOTS_PAGE_SIZE).items.length)).toEqual(sizes);
  });

  it.each([
    ["root", "a.png", "a.png"],
    ["fabric-a", "a.png", "fabric-a · a.png"],
  ])("captions %s %s as %s", (instanceId, fileName, text) => {
    expect(caption({ instanceId, fileName })).toBe(text);
  });
});

describe("screenshots screen", () => {
  it("shows eight to a page and pages through the rest", async () => {
    const fake = new FakeTransport().answer(
      "list_screenshots",
      Array.from({ length: 9 }, (_, i) => shot(i, i === 0 ? "root" : "pack")),
    );
    view = await mountView(<ScreenshotsView onBack={() => {}} />, fake);
    expect(view.findAll("[data-screenshot]")).toHaveLength(8);
    expect(view.find("[data-screenshot=s0] [data-caption]").textContent).toBe(shot(0).fileName);
    expect(view.find("[data-screenshot=s1] [data-caption]").textContent).toBe(`pack · ${shot(1).fileName}`);
    expect(view.find<HTMLButtonElement>("[data-pager-previous]").disabled).toBe(true);
    expect(view.find("[data-pager]").textContent).toContain("Page 1 of 2");
    await view.click("[data-pager-next]");
    expect(view.findAll("[data-screenshot]").map((e) => e.dataset.screenshot)).toEqual(["s8"]);
    expect(view.find<HTMLButtonElement>("[data-pager-next]").disabled).toBe(true);
  });

  it("has no pager for eight", async () => {
    const fake = new FakeTransport().answer(
      "list_screenshots",
      Array.from({ length: 8 }, (_, i) => shot(i)),
    );
    view = await mountView(<ScreenshotsView onBack={() => {}} />, fake);
    expect(view.findAll("[data-pager]")).toHaveLength(0);
  });

  it("opens one at full size and closes on a press outside, not on the image", async () => {
    const fake = new FakeTransport().answer("list_screenshots", [shot(1)]);
    view = await mountView(<ScreenshotsView onBack={() => {}} />, fake);
    await view.click("[data-screenshot=s1]");
    await view.click("[data-screenshot-viewer] img");
    expect(view.findAll("[data-screenshot-viewer]")).toHaveLength(1);
    await view.click("[data-screenshot-viewer]");
    expect(view.findAll("[data-screenshot-viewer]")).toHaveLength(0);
  });

  it("takes the focus when opened, closes on Escape and gives the focus back to the tile", async () => {
    const fake = new FakeTransport().answer("list_screenshots", [shot(1)]);
    view = await mountView(<ScreenshotsView onBack={() => {}} />, fake);
    const tile = view.find("[data-screenshot=s1]");
    tile.focus();
    await view.click("[data-screenshot=s1]");
    const viewer = view.find("[data-screenshot-viewer]");
    expect(viewer.getAttribute("role")).toBe("dialog");
    expect(viewer.contains(document.activeElement)).toBe(true);
    await act(
      () => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })),
    );
    await settle();
    expect(view.findAll("[data-screenshot-viewer]")).toHaveLength(0);
    expect(document.activeElement).toBe(tile);
  });

  it("shows the empty box when the list fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = new FakeTransport().fail("list_screenshots", "boom");
    view = await mountView(<ScreenshotsView onBack={() => {}} />, fake);
    expect(view.find("[data-no-screenshots]").textContent).toContain("No screenshots captured yet.");
  });

  it("drops an answer that arrives after the screen has closed", async () => {
    let answer: (v: unknown) => void = () => {};
    const fake = new FakeTransport().on("list_screenshots", () => new Promise((r) => (answer = r)));
    view = await mountView(<ScreenshotsView onBack={() => {}} />, fake);
    await view.unmount();
    answer([shot(1)]);
    await new Promise((r) => setTimeout(r, 0));
    expect(useScreenshotsStore.getState().list).toEqual([]);
    view = undefined as unknown as Mounted;
  });
});
