// The nativity scene along the bottom edge: a lit stable with the crib, the figures, two sheep,
// three kings with gifts, four snowy pines and a pulsing star, over the dark ground strip.
import type { Ref } from "preact";

function Pine({ x, scale }: { x: number; scale: number }) {
  return (
    <g transform={`translate(${x} 240) scale(${scale})`}>
      <rect x="-5" y="-22" width="10" height="22" fill="#3b2414" />
      <path d="M0-150L-34-92h14L-46-52h16L-58-18h116L30-52h16L20-92h14Z" fill="#0f3b2a" />
      <path
        d="M0-150L-14-124 0-128 12-122ZM-24-96l14 6 10-6 12 6 10-6ZM-36-56l16 6 18-7 16 7 20-6ZM-52-20l24 4 26-6 28 6 22-4Z"
        fill="#f4f8ff"
      />
    </g>
  );
}

function Sheep({ x, flip }: { x: number; flip?: boolean }) {
  return (
    <g transform={`translate(${x} 226)${flip ? " scale(-1 1)" : ""}`}>
      <ellipse cx="0" cy="0" rx="20" ry="12" fill="#e9e4da" />
      <circle cx="-12" cy="-6" r="8" fill="#efeae0" />
      <circle cx="8" cy="-8" r="9" fill="#efeae0" />
      <ellipse cx="22" cy="-4" rx="7" ry="6" fill="#3a3330" />
      <rect x="-12" y="8" width="4" height="10" fill="#3a3330" />
      <rect x="8" y="8" width="4" height="10" fill="#3a3330" />
    </g>
  );
}

function Figure({ x, robe, hood, height }: { x: number; robe: string; hood: string; height: number }) {
  return (
    <g transform={`translate(${x} 240)`}>
      <path d={`M-16 0L-10 ${-height + 16}Q0 ${-height + 6} 10 ${-height + 16}L16 0Z`} fill={robe} />
      <circle cx="0" cy={-height + 8} r="9" fill="#d9a97c" />
      <path
        d={`M-11 ${-height + 12}Q0 ${-height - 10} 11 ${-height + 12}L8 ${-height + 2}Q0 ${-height - 2} -8 ${-height + 2}Z`}
        fill={hood}
      />
    </g>
  );
}

function King({ x, robe, gift }: { x: number; robe: string; gift: string }) {
  return (
    <g transform={`translate(${x} 240)`}>
      <path d="M-17 0L-11-62Q0-70 11-62L17 0Z" fill={robe} />
      <circle cx="0" cy="-72" r="9" fill="#c98f5f" />
      <path d="M-9-80l3-10 3 6 3-8 3 8 3-6 3 10Z" fill="#f6c453" />
      <rect x="10" y="-44" width="14" height="12" rx="2" fill={gift} />
      <rect x="16" y="-44" width="2" height="12" fill="#fff3c4" />
    </g>
  );
}

// `star` and `ground` are handed the pulsing star and the ground strip, for the snow's loop.
export function Nativity({ star, ground }: { star?: Ref<SVGSVGElement>; ground?: Ref<HTMLDivElement> }) {
  return (
    <div class="pointer-events-none fixed inset-x-0 bottom-0 z-[5]" style={{ height: "clamp(140px, 22vh, 220px)" }}>
      <svg
        viewBox="0 0 900 240"
        class="absolute bottom-[3px] left-1/2 -translate-x-1/2"
        style={{ height: "calc(100% - 3px)" }}
        aria-hidden="true"
      >
        <defs>
          <radialGradient id="nativity-light" cx="0.5" cy="0.75" r="0.6">
            <stop offset="0" stop-color="#ffd98a" stop-opacity="0.95" />
            <stop offset="0.6" stop-color="#f29b38" stop-opacity="0.45" />
            <stop offset="1" stop-color="#f29b38" stop-opacity="0" />
          </radialGradient>
          <radialGradient id="nativity-star" cx="0.5" cy="0.5" r="0.5">
            <stop offset="0" stop-color="#fffbe6" />
            <stop offset="0.35" stop-color="#ffe9a8" stop-opacity="0.8" />
            <stop offset="1" stop-color="#ffe9a8" stop-opacity="0" />
          </radialGradient>
        </defs>
        <Pine x={70} scale={1} />
        <Pine x={150} scale={0.72} />
        <Pine x={760} scale={0.8} />
        <Pine x={840} scale={1.05} />
        <g>
          <path d="M330 240V120L450 60 570 120V240Z" fill="#2b1a10" />
          <path d="M345 240V128L450 76 555 128V240Z" fill="url(#nativity-light)" />
          <path d="M310 124L450 50 590 124 580 134 450 66 320 134Z" fill="#5a3a22" />
          <path d="M316 122L450 52 584 122 576 118 450 58 324 118Z" fill="#f4f8ff" />
          <rect x="330" y="120" width="10" height="120" fill="#4a2e1a" />
          <rect x="560" y="120" width="10" height="120" fill="#4a2e1a" />
        </g>
        <g>
          <ellipse cx="450" cy="222" rx="46" ry="22" fill="#ffe7a3" opacity="0.35" />
          <path d="M420 214h60l-8 18h-44Z" fill="#7a4b26" />
          <path d="M424 212q26-12 52 0" stroke="#e8c98a" stroke-width="6" fill="none" />
          <ellipse cx="450" cy="208" rx="12" ry="7" fill="#f7e6c8" />
          <circle cx="442" cy="206" r="5" fill="#e0b28a" />
        </g>
        <Figure x={395} robe="#2f5d9a" hood="#e9eef7" height={92} />
        <Figure x={510} robe="#6b4a2b" hood="#8f6a3f" height={104} />
        <Sheep x={250} />
        <Sheep x={290} flip />
        <King x={615} robe="#7a1f3d" gift="#f6c453" />
        <King x={660} robe="#1f5e4f" gift="#b8c4d6" />
        <King x={705} robe="#4b2a7a" gift="#c0713a" />
      </svg>
      {/* The star is an element of its own, no larger than the star, so its pulse repaints only
          the star: the drawing's top 60 units around the stable's middle. */}
      <svg
        ref={star}
        viewBox="420 0 60 60"
        class="nativity-star absolute top-0 left-1/2 -translate-x-1/2"
        style={{ height: "calc((100% - 3px) / 4)" }}
        aria-hidden="true"
      >
        <circle cx="450" cy="30" r="26" fill="url(#nativity-star)" />
        <path d="M450 10l4 14 14 6-14 6-4 14-4-14-14-6 14-6Z" fill="#fffbe6" />
      </svg>
      <div
        ref={ground}
        class="nativity-ground absolute inset-x-0 bottom-0 h-[3px]"
        style={{ background: "linear-gradient(to bottom, #1a2233, #05070c)" }}
      />
    </div>
  );
}
