import { useEffect, useRef } from "preact/hooks";

// The cape alone, seen from behind.
export function CapePreview({ cape }: { cape: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (!canvas.current) return;
    let dispose: (() => void) | null = null;
    let gone = false;
    const target = canvas.current;
    void import("../playerView3d")
      .then((m) => {
        if (!gone) dispose = m.createCapeView(target, cape);
      })
      .catch((error) => console.error("[Kelo Skins] The cape preview could not start:", error));
    return () => {
      gone = true;
      dispose?.();
    };
  }, [cape]);
  return <canvas key={cape} ref={canvas} width={120} height={140} class="h-[140px] w-[120px]" />;
}
