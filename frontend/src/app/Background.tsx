import { useLayoutEffect, useRef, useState } from "preact/hooks";
import {
  type BackgroundSources,
  characterSizes,
  windowBackgroundSizes,
  windowBackgroundSources,
} from "./backgroundArt";
import { characterLayout } from "./characterLayout";
import { type Box, characterBox, coverBox, paintWindowBackground, SHADE } from "./windowBackground";

let settle: () => void = () => {};
const settled = new Promise<void>((done) => {
  settle = done;
});

// Resolves once the background is painted whole, or once a picture of it cannot be had: effects
// that hold the page for a moment (the welcome's chime) wait for it.
export function backgroundSettled(): Promise<void> {
  return settled;
}

// Resolves once the frame that shows the settled background has been painted: what starts then
// (the seasonal layers) holds no frame of the first whole paint back.
export function backgroundShown(): Promise<void> {
  return settled.then(() => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0))));
}

const pictures = new Map<string, Promise<HTMLImageElement | null>>();

// The picture fetched and decoded once, on the engine's decoding thread while the page's script
// runs: a picture element of the same source that asks for no synchronous decode paints that
// bitmap. Nothing when it cannot be had.
export function loadPicture(source: string): Promise<HTMLImageElement | null> {
  let loading = pictures.get(source);
  if (!loading) {
    const image = new Image();
    image.src = source;
    loading = image.decode().then(
      () => image,
      () => {
        settle();
        return null;
      },
    );
    pictures.set(source, loading);
  }
  return loading;
}

// Asked for as the page's script starts, before its first render (index.html has them fetched
// already on most screens), so that the two pictures are decoded while the rest of the page is built.
export function preloadBackground(): void {
  const sources = windowBackgroundSources(window.innerWidth, window.innerHeight);
  void loadPicture(sources.picture);
  void loadPicture(sources.character);
}

interface Shown {
  picture: HTMLImageElement | null;
  character: HTMLImageElement | null;
}

// The pictures shown, both at once once each is decoded or known missing; the first ones are
// shown before, painted by the engine as each is decoded. Pictures of a larger size (the window
// grew past its screen's) replace them once both are in.
function useShownPictures({ picture, character }: BackgroundSources, decoded: (shown: Shown) => void) {
  const [shown, setShown] = useState<Shown | null>(null);
  useLayoutEffect(() => {
    let current = true;
    void Promise.all([loadPicture(picture), loadPicture(character)]).then(([picture, character]) => {
      if (!current) return;
      setShown({ picture, character });
      decoded({ picture, character });
    });
    return () => {
      current = false;
    };
  }, [picture, character, decoded]);
  return shown;
}

const at = (box: Box) => ({
  left: `${box.x}px`,
  top: `${box.y}px`,
  width: `${box.width}px`,
  height: `${box.height}px`,
});

// Every size keeps the largest's shape, so the boxes are the same whichever is shown.
const pictureShape = windowBackgroundSizes[windowBackgroundSizes.length - 1]!;
const characterShape = characterSizes[characterSizes.length - 1]!;

const topShade = `linear-gradient(to bottom, rgba(${SHADE}, 0.5), rgba(${SHADE}, 0))`;
const bottomShade = `linear-gradient(to top, rgba(${SHADE}, 1), rgba(${SHADE}, 0.4))`;

// The window's picture, its two shades and the character, first as picture elements: the engine
// decodes them beside the script and the first paint can hold them. Once that paint is shown they
// are painted once per size into one canvas instead, so that a frame that repaints much of the
// window (a view coming in, the seasonal canvases) copies one bitmap instead of scaling and shading
// them again. Marked painted once both
// pictures are decoded; it settles then, or once one cannot be had.
export function Background({ width, height }: { width: number; height: number }) {
  const art = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [onCanvas, setOnCanvas] = useState(false);
  const sources = windowBackgroundSources(width, height);
  // The first time: once the shown elements' own pictures are decoded too, so the next frame holds them.
  const decoded = useRef(({ picture, character }: Shown) => {
    const element = art.current;
    if (!element || element.dataset.painted !== undefined) return;
    if (picture) void backgroundShown().then(() => setOnCanvas(true));
    if (!picture || !character) {
      settle();
      return;
    }
    const images = [...element.querySelectorAll("img")].map((image) => image.decode());
    void Promise.all(images)
      .then(
        () => {
          element.dataset.painted = "";
          performance.mark("kelo-background-painted");
        },
        () => {},
      )
      .finally(settle);
  }).current;
  const shown = useShownPictures(sources, decoded);
  // Painted before the frame that shows it.
  useLayoutEffect(() => {
    const element = canvas.current;
    if (!element || !shown?.picture) return;
    const ratio = window.devicePixelRatio || 1;
    element.width = Math.round(width * ratio);
    element.height = Math.round(height * ratio);
    const ctx = element.getContext("2d");
    if (!ctx) return;
    ctx.scale(ratio, ratio);
    const layout = characterLayout(width, height);
    paintWindowBackground(ctx, { picture: shown.picture, character: shown.character, layout }, width, height);
  }, [onCanvas, shown, width, height]);

  const first = !onCanvas && (shown === null || shown.picture !== null);
  const picture = first ? coverBox(pictureShape.width, pictureShape.height, width, height) : null;
  const character = first
    ? characterBox(characterLayout(width, height), width, height, characterShape.width, characterShape.height)
    : null;
  const characterShown = shown === null || shown.character !== null;
  return (
    <div class="pointer-events-none absolute inset-0 overflow-hidden" data-snow-ignore>
      <div ref={art} data-window-background class="absolute inset-0">
        {onCanvas ? <canvas ref={canvas} class="absolute inset-0 h-full w-full" /> : null}
        {picture && character ? (
          <>
            <img src={sources.picture} alt="" decoding="async" class="absolute max-w-none" style={at(picture)} />
            <div class="absolute inset-0" style={{ backgroundImage: topShade }} />
            <div class="absolute inset-0" style={{ backgroundImage: bottomShade }} />
            {characterShown ? (
              <img src={sources.character} alt="" decoding="async" class="absolute max-w-none" style={at(character)} />
            ) : null}
          </>
        ) : null}
      </div>
    </div>
  );
}
