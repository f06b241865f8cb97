import { afterEach, describe, expect, it, vi } from "vitest";
import { makePile } from "./pile";
import { SurfaceField } from "./surfaceField";
import {
  type Box,
  collects,
  cornerRadius,
  dropCovered,
  findOverlays,
  findSurfaceElements,
  isSurfaceElement,
  landsOn,
} from "./surfaces";

afterEach(() => {
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("surface filter", () => {
  it.each([
    { html: '<div class="hv-card" id="t"></div>', surface: true },
    { html: '<div class="rounded bg-card p-4" id="t"></div>', surface: true },
    { html: '<div class="bg-card/50" id="t"></div>', surface: false },
    { html: '<div role="dialog" id="t"></div>', surface: true },
    { html: '<div role="alertdialog" id="t"></div>', surface: true },
    { html: '<div data-snow-surface id="t"></div>', surface: true },
    { html: '<div class="kelo-panel rounded-2xl" id="t"></div>', surface: true },
    { html: '<div class="panel" id="t"></div>', surface: false },
    { html: '<div data-snow-ignore><div class="hv-card" id="t"></div></div>', surface: false },
    { html: '<div class="hv-card" data-snow-ignore id="t"></div>', surface: false },
    { html: '<div class="hv-card" style="display: none" id="t"></div>', surface: false },
    { html: '<div class="hv-card" style="visibility: hidden" id="t"></div>', surface: false },
    { html: '<div class="hv-card" style="opacity: 0" id="t"></div>', surface: false },
    { html: '<div class="hv-card" style="opacity: 0.2" id="t"></div>', surface: true },
  ])("$html collects: $surface", ({ html, surface }) => {
    document.body.innerHTML = html;
    const element = document.getElementById("t")!;
    expect(isSurfaceElement(element)).toBe(surface);
    expect(findSurfaceElements().includes(element)).toBe(surface);
  });

  it.each([
    { html: '<div role="dialog" id="t"></div>', overlay: true },
    { html: '<div role="alertdialog" id="t"></div>', overlay: true },
    // The lists that open from a field (the version and profile pickers).
    { html: '<div data-popover class="kelo-panel" id="t"><div role="listbox"></div></div>', overlay: true },
    { html: '<div class="kelo-panel rounded-2xl" id="t"></div>', overlay: false },
  ])("$html is kept clear of the effects: $overlay", ({ html, overlay }) => {
    document.body.innerHTML = html;
    expect(findOverlays().includes(document.getElementById("t")!)).toBe(overlay);
  });

  it("leaves out an element no longer in the page", () => {
    const card = document.createElement("div");
    card.className = "hv-card";
    expect(isSurfaceElement(card)).toBe(false);
  });

  it.each([
    { box: { left: 0, top: 100, width: 100, height: 36 }, collects: true },
    { box: { left: 0, top: 100, width: 90, height: 200 }, collects: false },
    { box: { left: 0, top: 100, width: 300, height: 35 }, collects: false },
    { box: { left: 0, top: 3, width: 300, height: 200 }, collects: false },
    { box: { left: 0, top: 4, width: 300, height: 200 }, collects: true },
    { box: { left: 0, top: 801, width: 300, height: 200 }, collects: false },
  ])("a box $box in an 800 px window collects: $collects", ({ box, collects: expected }) => {
    expect(collects(box, 800)).toBe(expected);
  });

  it.each([
    ["12px", 200, 100, 12],
    ["10%", 200, 100, 20],
    ["50%", 200, 100, 50],
    ["80px", 200, 100, 50],
    ["16px 8px", 200, 100, 16],
    ["0px", 200, 100, 0],
    ["", 200, 100, 0],
  ])("a corner radius %s on %i x %i is %f", (value, width, height, radius) => {
    expect(cornerRadius(value, width, height)).toBe(radius);
  });

  it("drops a surface that a later one covers, unless either is an overlay", () => {
    const box = (left: number, top: number, width: number, height: number): Box => ({ left, top, width, height });
    const ground = { id: "ground", box: box(0, 760, 1280, 40), overlay: false };
    const card = { id: "card", box: box(100, 100, 400, 300), overlay: false };
    const inner = { id: "inner", box: box(110, 110, 380, 280), overlay: false };
    const beside = { id: "beside", box: box(600, 100, 400, 300), overlay: false };
    const dialog = { id: "dialog", box: box(100, 100, 400, 300), overlay: true };
    const kept = (list: { id: string; box: Box; overlay: boolean }[]) => dropCovered(list).map((s) => s.id);
    expect(kept([ground, card, inner, beside])).toEqual(["ground", "inner", "beside"]);
    expect(kept([ground, card, dialog])).toEqual(["ground", "card", "dialog"]);
  });
});

// A snow field without sparkles whose random numbers are all 0.5.
function snowField(): SurfaceField {
  return new SurfaceField(
    {
      pileMax: 12,
      ground: false,
      look: "snow",
      sparkle: { probability: 0, threshold: 0, arm: 0, swell: 0, colour: "" },
    },
    () => 0.5,
  );
}

describe("landing", () => {
  function fieldWithCard(found: () => Element | null) {
    document.body.innerHTML = '<div class="hv-card" id="card"><p id="inside"></p></div><div id="cover"></div>';
    const card = document.getElementById("card")!;
    const field = snowField();
    const pile = makePile(12, false, () => 0.5);
    pile.h = new Array(100).fill(0);
    pile.v = new Array(100).fill(0);
    pile.base = new Array(100).fill(0);
    pile.cap = new Array(100).fill(12);
    pile.width = 400;
    field.surfaces = [
      {
        element: card,
        box: { left: 100, top: 200, width: 400, height: 300 },
        pile,
        overlay: false,
        leftRadius: 0,
        rightRadius: 0,
      },
    ];
    Object.assign(document, { elementFromPoint: vi.fn(found) });
    return { field, pile };
  }

  it.each([
    { what: "nothing", found: () => null, lands: true },
    { what: "the card", found: () => document.getElementById("card"), lands: true },
    { what: "an element inside the card", found: () => document.getElementById("inside"), lands: true },
    { what: "the page around the card", found: () => document.body, lands: true },
    { what: "a dialog over the card", found: () => document.getElementById("cover"), lands: false },
  ])("on a card with $what at the landing point: $lands", ({ found, lands }) => {
    const { field, pile } = fieldWithCard(found);
    expect(field.tryLand(300, 195, 205, 1)).toBe(lands);
    expect(pile.h[50]).toBe(lands ? 1 : 0);
  });

  it.each([
    { x: 101, y: [195, 205], lands: false },
    { x: 102, y: [195, 205], lands: true },
    { x: 498, y: [195, 205], lands: true },
    { x: 499, y: [195, 205], lands: false },
    { x: 300, y: [180, 199], lands: false },
    { x: 300, y: [201, 230], lands: false },
    { x: 300, y: [200, 200], lands: true },
  ])("a particle at $x falling $y lands: $lands", ({ x, y, lands }) => {
    const { field } = fieldWithCard(() => null);
    expect(field.tryLand(x, y[0]!, y[1]!, 1)).toBe(lands);
  });

  it("meets the pile's surface, not the card's top, once snow lies there", () => {
    const { field, pile } = fieldWithCard(() => null);
    pile.v.fill(6);
    expect(field.tryLand(300, 195, 205, 1)).toBe(false);
    expect(field.tryLand(300, 190, 195, 1)).toBe(true);
    expect(landsOn(document.getElementById("card")!, null)).toBe(true);
  });
});

describe("buttons over the effects", () => {
  // The boxes a frame's erase covers: each rounded box starts its path at (left + radius, top).
  function erased(field: SurfaceField): { x: number; y: number }[] {
    const starts: { x: number; y: number }[] = [];
    const ctx = {
      globalCompositeOperation: "source-over",
      save() {},
      restore() {},
      beginPath() {},
      closePath() {},
      lineTo() {},
      arcTo() {},
      moveTo(x: number, y: number) {
        starts.push({ x, y });
      },
      fill() {
        expect(ctx.globalCompositeOperation).toBe("destination-out");
      },
    };
    field.eraseOverlays(ctx as unknown as CanvasRenderingContext2D);
    return starts;
  }

  // A snow field that has scanned and measured the page in a 1280 x 800 window.
  function measuredField(): SurfaceField {
    const field = snowField();
    field.scan(0);
    field.measure(1280, 800);
    return field;
  }

  function place(id: string, left: number, top: number, width: number, height: number) {
    const element = document.getElementById(id)!;
    element.getBoundingClientRect = () =>
      ({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top }) as DOMRect;
  }

  it.each([
    { what: "a button's label inside a card", html: '<button id="t">Edit skin</button>', kept: true },
    { what: "an element acting as a button", html: '<div role="button" id="t">Join</div>', kept: true },
    { what: "a plain text", html: '<p id="t">Edit skin</p>', kept: false },
    {
      what: "a button of an effect layer",
      html: '<div data-seasonal-layer="christmas"><button id="t">x</button></div>',
      kept: false,
    },
  ])("$what is kept clear of the snow: $kept", ({ html, kept }) => {
    document.body.innerHTML = `<div class="kelo-panel" id="card">${html}</div>`;
    place("card", 100, 100, 400, 300);
    place("t", 200, 300, 120, 40);
    const field = measuredField();
    expect(erased(field).some((p) => p.x === 200 && p.y === 300)).toBe(kept);
  });

  it("leaves out a button with no box or outside the window", () => {
    document.body.innerHTML =
      '<button id="hidden">a</button><button id="below">b</button><button id="shown">c</button>';
    place("hidden", 0, 0, 0, 0);
    place("below", 100, 900, 120, 40);
    place("shown", 100, 700, 120, 40);
    const field = measuredField();
    expect(field.raised.map((r) => r.box.top)).toEqual([700]);
  });
});
