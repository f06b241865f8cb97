import { useEffect, useRef, useState } from "preact/hooks";
import { art } from "./art";
import { characterLayout } from "./characterLayout";
import { paintWindowBackground } from "./windowBackground";

// The picture and its two shades are painted once per size into one canvas: a frame that
// repaints the whole window (the snow) then copies it instead of scaling and shading it again.
function BackgroundCanvas({ width, height }: { width: number; height: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [picture, setPicture] = useState<HTMLImageElement | null>(null);
  useEffect(() => {
    let current = true;
    // Without the picture the window shows its plain colour.
    const image = new Image();
    image.onload = () => current && setPicture(image);
    image.src = art.windowBackground;
    return () => {
      current = false;
    };
  }, []);
  useEffect(() => {
    const element = canvas.current;
    if (!element || !picture) return;
    const ratio = window.devicePixelRatio || 1;
    element.width = Math.round(width * ratio);
    element.height = Math.round(height * ratio);
    const ctx = element.getContext("2d");
    if (!ctx) return;
    paintWindowBackground(ctx, picture, element.width, element.height);
    element.dataset.painted = "";
  }, [picture, width, height]);
  return <canvas ref={canvas} data-window-background class="absolute inset-0 h-full w-full" />;
}

export function Background({ width, height }: { width: number; height: number }) {
  const layout = characterLayout(width, height);
  return (
    <div class="pointer-events-none absolute inset-0 overflow-hidden" data-snow-ignore>
      <BackgroundCanvas width={width} height={height} />
      <img
        src={art.character}
        alt=""
        data-character
        class="absolute w-auto object-contain"
        style={{
          left: `${-0.08 * width}px`,
          height: `${layout.height * height}px`,
          maxWidth: `${layout.maxWidth * width}px`,
          bottom: `${layout.bottom * height}px`,
        }}
      />
    </div>
  );
}
