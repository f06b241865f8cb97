// The clock's date for a component, read again at an interval and whenever the clock is set; and
// the window's size. Each is read again once it is listened to: the first render's effects run
// after a frame, and a clock set or a window resized (maximized) in between must not be missed.
import { useEffect, useState } from "preact/hooks";
import { now, onClockChange } from "./clock";

export function useClockDate(intervalMs: number): Date {
  const [date, setDate] = useState(now);
  useEffect(() => {
    const read = () => setDate(now());
    const timer = setInterval(read, intervalMs);
    const stop = onClockChange(read);
    read();
    return () => {
      clearInterval(timer);
      stop();
    };
  }, [intervalMs]);
  return date;
}

export function useViewport(): { width: number; height: number } {
  const read = () => ({ width: window.innerWidth, height: window.innerHeight });
  const [size, setSize] = useState(read);
  useEffect(() => {
    const onResize = () =>
      setSize((size) => (size.width === window.innerWidth && size.height === window.innerHeight ? size : read()));
    window.addEventListener("resize", onResize);
    onResize();
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}
