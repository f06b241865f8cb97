// The clock's date for a component, read again at an interval and whenever the clock is set.
import { useEffect, useState } from "preact/hooks";
import { now, onClockChange } from "./clock";

export function useClockDate(intervalMs: number): Date {
  const [date, setDate] = useState(now);
  useEffect(() => {
    const read = () => setDate(now());
    const timer = setInterval(read, intervalMs);
    const stop = onClockChange(read);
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
    const onResize = () => setSize(read());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}
