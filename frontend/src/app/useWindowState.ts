// The window's size and the system's colour-scheme preference, kept current.
import { useEffect, useState } from "preact/hooks";
import { mediaQuery } from "./media";

export function useWindowSize(): { width: number; height: number } {
  const read = () => ({ width: window.innerWidth, height: window.innerHeight });
  const [size, setSize] = useState(read);
  useEffect(() => {
    const onResize = () => setSize(read());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}

export function useSystemPrefersDark(): boolean {
  const [dark, setDark] = useState(() => mediaQuery("(prefers-color-scheme: dark)")?.matches ?? true);
  useEffect(() => {
    const query = mediaQuery("(prefers-color-scheme: dark)");
    if (!query) return;
    setDark(query.matches);
    const onChange = (event: MediaQueryListEvent) => setDark(event.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  return dark;
}
