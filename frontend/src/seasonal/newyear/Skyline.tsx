// The city along the bottom edge, rebuilt 150 ms after the last resize.
import { useEffect, useMemo, useState } from "preact/hooks";
import { buildSkyline, SKYLINE_BRIGHT, SKYLINE_HEIGHT } from "./skyline";

const REBUILD_DELAY_MS = 150;

// `windows` is handed each group's element of lit windows, for the fireworks' loop to fade.
export function Skyline({ windows }: { windows?: (SVGSVGElement | null)[] }) {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onResize = () => {
      clearTimeout(timer);
      timer = setTimeout(() => setWidth(window.innerWidth), REBUILD_DELAY_MS);
    };
    window.addEventListener("resize", onResize);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("resize", onResize);
    };
  }, []);
  const city = useMemo(() => buildSkyline(width), [width]);
  const building = (b: (typeof city.far)[number], key: number) => (
    <g key={key}>
      <rect x={b.x} y={SKYLINE_HEIGHT - b.height} width={b.width + 0.5} height={b.height} />
      {b.antenna > 0 ? (
        <rect x={b.x + b.width / 2 - 1} y={SKYLINE_HEIGHT - b.height - b.antenna} width={2} height={b.antenna} />
      ) : null}
    </g>
  );
  return (
    <div
      class="pointer-events-none fixed inset-x-0 bottom-0 z-[5]"
      style={{
        height: `${SKYLINE_HEIGHT}px`,
        background: "linear-gradient(to top, rgba(255, 150, 60, 0.28), rgba(255, 150, 60, 0))",
      }}
    >
      <svg
        class="absolute inset-0"
        width={width}
        height={SKYLINE_HEIGHT}
        viewBox={`0 0 ${width} ${SKYLINE_HEIGHT}`}
        aria-hidden="true"
        data-skyline={city.near.length}
      >
        <g fill="#101A3D" opacity="0.85">
          {city.far.map(building)}
        </g>
        <g fill="#070B1F">{city.near.map(building)}</g>
      </svg>
      {/* Each group of windows is an element of its own, faded by the fireworks' loop (skylineFade). */}
      {([0, 1, 2] as const).map((group) => (
        <svg
          key={group}
          ref={(element) => {
            if (windows) windows[group] = element;
          }}
          data-skyline-windows={group}
          class="absolute inset-0"
          style={{ opacity: SKYLINE_BRIGHT }}
          width={width}
          height={SKYLINE_HEIGHT}
          viewBox={`0 0 ${width} ${SKYLINE_HEIGHT}`}
          aria-hidden="true"
          fill="#FFCF5A"
        >
          {city.windows
            .filter((w) => w.group === group)
            .map((w) => (
              <rect key={`${w.x}-${w.y}`} x={w.x} y={w.y} width={3.5} height={5} />
            ))}
        </svg>
      ))}
    </div>
  );
}
