// Out of season, for a privileged linked account: the star field above everything.
import { useEffect, useRef } from "preact/hooks";
import { startStars } from "./starEngine";

export function VipLayer({ reduced }: { reduced: boolean }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => (canvas.current ? startStars(canvas.current, reduced) : undefined), [reduced]);
  return (
    <div class="pointer-events-none" aria-hidden="true" data-snow-ignore data-seasonal-layer="vip">
      <canvas
        ref={canvas}
        data-seasonal-canvas="stars"
        class="pointer-events-none fixed inset-0 z-[100] h-full w-full"
      />
    </div>
  );
}
