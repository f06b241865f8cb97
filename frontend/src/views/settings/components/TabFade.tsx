import type { ComponentChildren } from "preact";
import { useEffect, useReducer, useRef } from "preact/hooks";

const FADE_MS = 220;
const UNMEASURED_HEIGHT_PX = 80;

interface Panel {
  id: string;
  content: ComponentChildren;
  height: number;
}

// Cross-fades content on a change of `id`: the leaving content keeps its height while it fades.
// The change is taken in the same draw, so the leaving content stays mounted under its key
// rather than starting again.
export function TabFade({ id, children }: { id: string; children: ComponentChildren }) {
  const box = useRef<HTMLDivElement>(null);
  const shown = useRef<Panel>({ id, content: children, height: 0 });
  const leaving = useRef<Panel | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  if (shown.current.id !== id) {
    const height = box.current?.offsetHeight || UNMEASURED_HEIGHT_PX;
    leaving.current = { ...shown.current, height };
    shown.current = { id, content: children, height: 0 };
  } else {
    shown.current.content = children;
  }

  useEffect(() => {
    if (!leaving.current) return;
    const timer = setTimeout(() => {
      leaving.current = null;
      redraw(0);
    }, FADE_MS);
    return () => clearTimeout(timer);
  }, [id]);

  const gone = leaving.current;
  return (
    <div class="relative">
      {gone ? (
        <div
          key={gone.id}
          aria-hidden="true"
          class="kelo-fade-out pointer-events-none absolute inset-x-0 top-0 overflow-hidden"
          style={{ height: `${gone.height}px` }}
        >
          {gone.content}
        </div>
      ) : null}
      <div key={id} ref={box} data-tab-panel={id} class="kelo-fade-in">
        {children}
      </div>
    </div>
  );
}
