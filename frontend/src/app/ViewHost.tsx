import type { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { playEntry, playExit } from "./transitions";
import type { View } from "./views";

interface ViewHostProps {
  view: View;
  reduced: boolean;
  // Changes when the dashboard's content should enter once more.
  reentry: boolean;
  render: (view: View) => ComponentChildren;
}

// Shows one view at a time: the old one leaves before the new one enters.
export function ViewHost({ view, reduced, reentry, render }: ViewHostProps) {
  const [shown, setShown] = useState(view);
  const box = useRef<HTMLDivElement>(null);
  const first = useRef(true);
  const leaving = useRef(false);

  useEffect(() => {
    if (view === shown) {
      // Back to the shown view before it had left: bring it in again.
      if (leaving.current) void playEntry(box.current, reduced);
      leaving.current = false;
      return;
    }
    let cancelled = false;
    leaving.current = true;
    void playExit(box.current, reduced).then(() => {
      if (cancelled) return;
      leaving.current = false;
      setShown(view);
    });
    return () => {
      cancelled = true;
    };
  }, [view]);

  useLayoutEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    void playEntry(box.current, reduced);
  }, [shown]);

  // Not while the dashboard is leaving: the entry would stop the exit, and the next view wait on it.
  useLayoutEffect(() => {
    if (reentry && shown === "dashboard" && !leaving.current) void playEntry(box.current, reduced, 0.45);
  }, [reentry]);

  return (
    <div ref={box} data-shown-view={shown}>
      {render(shown)}
    </div>
  );
}
