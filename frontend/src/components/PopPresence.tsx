import type { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { animate } from "./animate";

// Shows its children while `show` holds: they pop in, and pop out before they go.
export function PopPresence({ show, children }: { show: boolean; children: ComponentChildren }) {
  const [present, setPresent] = useState(show);
  // What was shown last, kept on screen while it pops out.
  const kept = useRef<ComponentChildren>(children);
  const box = useRef<HTMLDivElement>(null);
  const spring = { bounce: 0.35, duration: 0.4 };

  if (show) kept.current = children;

  useLayoutEffect(() => {
    if (show) {
      setPresent(true);
      return;
    }
    if (!present || !box.current) return;
    let gone = false;
    void animate(box.current, { opacity: [1, 0], scale: [1, 0.8] }, { duration: 0.15 }).then(() => {
      if (!gone) setPresent(false);
    });
    return () => {
      gone = true;
    };
  }, [show]);

  useEffect(() => {
    if (show && present && box.current) void animate(box.current, { opacity: [0, 1], scale: [0.8, 1] }, spring);
  }, [show, present]);

  if (!present && !show) return null;
  return (
    <div ref={box} class="inline-flex">
      {show ? children : kept.current}
    </div>
  );
}
