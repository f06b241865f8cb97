import { useEffect, useRef, useState } from "preact/hooks";
import { art } from "./art";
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

const pictures = new Map<string, Promise<HTMLImageElement | null>>();

// The picture fetched and decoded once, off the main thread where the engine can; nothing when it
// cannot be had (the window then shows its plain colour).
export function loadPicture(source: string): Promise<HTMLImageElement | null> {
  let loading = pictures.get(source);
  if (!loading) {
    const image = new Image();
    loading = new Promise<HTMLImageElement | null>((done) => {
      image.onload = () => done(image);
      image.onerror = () => done(null);
    }).then((loaded) => {
      if (!loaded) settle();
      return loaded?.decode
        ? loaded.decode().then(
            () => loaded,
            () => loaded,
          )
        : loaded;
    });
    image.src = source;
    pictures.set(source, loading);
  }
  return loading;
}

// Asked for as the page's script starts, before its first render, so that the two pictures arrive
// and decode while the rest of the page is built.
export function preloadBackground(): void {
  void loadPicture(art.windowBackground);
  void loadPicture(art.character);
}

interface Pictures {
  picture: HTMLImageElement | null;
  character: HTMLImageElement | null;
}

// Both pictures at once, once each is decoded or known to be missing: the canvas is painted once.
function usePictures(): Pictures {
  const [pictures, setPictures] = useState<Pictures>({ picture: null, character: null });
  useEffect(() => {
    let current = true;
    void Promise.all([loadPicture(art.windowBackground), loadPicture(art.character)]).then(
      ([picture, character]) => current && setPictures({ picture, character }),
    );
    return () => {
      current = false;
    };
  }, []);
  return pictures;
}

// The window's picture, its two shades and the character are painted once per size into one
// canvas: a frame that repaints the whole window (the snow) then copies it instead of scaling and
// shading them again. It is painted once both pictures are decoded, and marked painted when both
// are in.
export function Background({ width, height }: { width: number; height: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const { picture, character } = usePictures();
  useEffect(() => {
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
    settle();
  }, [picture, character, width, height]);
  return (
    <div class="pointer-events-none absolute inset-0 overflow-hidden" data-snow-ignore>
      <canvas ref={canvas} data-window-background class="absolute inset-0 h-full w-full" />
    </div>
  );
}
