import { useEffect, useRef, useState } from "preact/hooks";
import { art } from "./art";
import { characterLayout } from "./characterLayout";
import { paintWindowBackground } from "./windowBackground";

function usePicture(source: string): HTMLImageElement | null {
  const [picture, setPicture] = useState<HTMLImageElement | null>(null);
  useEffect(() => {
    let current = true;
    // Without the picture the window shows its plain colour.
    const image = new Image();
    image.onload = () => current && setPicture(image);
    image.src = source;
    return () => {
      current = false;
    };
  }, [source]);
  return picture;
}

// The window's picture, its two shades and the character are painted once per size into one
// canvas: a frame that repaints the whole window (the snow) then copies it instead of scaling and
// shading them again. The canvas is marked painted once both pictures are in.
export function Background({ width, height }: { width: number; height: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const picture = usePicture(art.windowBackground);
  const character = usePicture(art.character);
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
    if (character) element.dataset.painted = "";
  }, [picture, character, width, height]);
  return (
    <div class="pointer-events-none absolute inset-0 overflow-hidden" data-snow-ignore>
      <canvas ref={canvas} data-window-background class="absolute inset-0 h-full w-full" />
    </div>
  );
}
