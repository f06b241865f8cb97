import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { type BackgroundSources, windowBackgroundSources } from "./backgroundArt";
import { characterLayout } from "./characterLayout";
import { paintWindowBackground } from "./windowBackground";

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

// The picture fetched once; nothing when it cannot be had (the window then shows its plain colour).
// It is decoded where the canvas first draws it: the engine keeps no decode() made beforehand for a
// canvas, and would decode it twice.
export function loadPicture(source: string): Promise<HTMLImageElement | null> {
  let loading = pictures.get(source);
  if (!loading) {
    const image = new Image();
    loading = new Promise<HTMLImageElement | null>((done) => {
      image.onload = () => done(image);
      image.onerror = () => done(null);
    }).then((loaded) => {
      if (!loaded) settle();
      return loaded;
    });
    image.src = source;
    pictures.set(source, loading);
  }
  return loading;
}

// Asked for as the page's script starts, before its first render, so that the two pictures arrive
// while the rest of the page is built.
export function preloadBackground(): void {
  const sources = windowBackgroundSources(window.innerWidth, window.innerHeight);
  void loadPicture(sources.picture);
  void loadPicture(sources.character);
}

interface Pictures {
  picture: HTMLImageElement | null;
  character: HTMLImageElement | null;
}

// Both pictures at once, once each is in or known to be missing: the canvas is painted once.
// Pictures of a larger size (the window grew past its screen's) replace them once they are in.
function usePictures({ picture, character }: BackgroundSources): Pictures {
  const [pictures, setPictures] = useState<Pictures>({ picture: null, character: null });
  useEffect(() => {
    let current = true;
    void Promise.all([loadPicture(picture), loadPicture(character)]).then(
      ([picture, character]) => current && setPictures({ picture, character }),
    );
    return () => {
      current = false;
    };
  }, [picture, character]);
  return pictures;
}

// The window's picture, its two shades and the character are painted once per size into one
// canvas: a frame that repaints the whole window (the snow) then copies it instead of scaling and
// shading them again. It is painted once both pictures are in or known missing, and marked painted
// when both are in.
export function Background({ width, height }: { width: number; height: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const sources = windowBackgroundSources(width, height);
  const { picture, character } = usePictures(sources);
  // Painted before the frame that shows it, not a frame later.
  useLayoutEffect(() => {
    const element = canvas.current;
    if (!element || !picture) return;
    const ratio = window.devicePixelRatio || 1;
    element.width = Math.round(width * ratio);
    element.height = Math.round(height * ratio);
    const ctx = element.getContext("2d");
    if (!ctx) return;
    ctx.scale(ratio, ratio);
    paintWindowBackground(ctx, { picture, character, layout: characterLayout(width, height) }, width, height);
    if (!character) return;
    element.dataset.painted = "";
    performance.mark("kelo-background-painted");
    settle();
  }, [picture, character, width, height]);
  return (
    <div class="pointer-events-none absolute inset-0 overflow-hidden" data-snow-ignore>
      <canvas ref={canvas} data-window-background class="absolute inset-0 h-full w-full" />
    </div>
  );
}
