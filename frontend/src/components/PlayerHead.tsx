import { useEffect, useState } from "preact/hooks";
import { Img } from "./Img";
import { type HeadSource, headCandidates, isSkinDataAddress } from "./playerHead";

// The face of a skin with its hat layer, as a PNG data address (null when it cannot be cut).
function cutFace(skin: string): Promise<string | null> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement("canvas");
      canvas.width = 64;
      canvas.height = 64;
      const context = canvas.getContext("2d");
      if (!context) return resolve(null);
      context.imageSmoothingEnabled = false;
      context.drawImage(image, 8, 8, 8, 8, 0, 0, 64, 64);
      context.drawImage(image, 40, 8, 8, 8, 0, 0, 64, 64);
      resolve(canvas.toDataURL("image/png"));
    };
    image.onerror = () => resolve(null);
    image.src = skin;
  });
}

// Rows of an 8 × 8 face: hair, skin, eyes and mouth.
const FACE = ["hhhhhhhh", "hhhhhhhh", "hssssssh", "ssssssss", "swessews", "ssshhsss", "ssmmmmss", "ssssssss"];
const FACE_COLOURS: Record<string, string> = {
  h: "#3b2a1d",
  s: "#c8956b",
  w: "#ffffff",
  e: "#4a5fa8",
  m: "#7a4a35",
};

// A drawn face, for when no head image can be loaded.
export function DrawnHead({ class: className }: { class: string }) {
  return (
    <svg aria-hidden="true" viewBox="0 0 8 8" shape-rendering="crispEdges" data-default-head class={className}>
      {FACE.flatMap((row, y) =>
        [...row].map((cell, x) => (
          <rect key={`${x},${y}`} x={x} y={y} width={1} height={1} fill={FACE_COLOURS[cell]} />
        )),
      )}
    </svg>
  );
}

// A player's head, 20 pixels square unless a class sizes it: cut from the profile's own skin,
// else from the image services, else drawn when none of them answers. The addresses that failed
// are kept by address, so an answer that comes before or after a redraw counts the same.
export function PlayerHead(source: HeadSource & { class?: string }) {
  const { name, id, microsoft, skinPng, size = 32 } = source;
  const className = `${source.class ?? "h-5 w-5"} shrink-0 rounded [image-rendering:pixelated]`;
  const [cut, setCut] = useState<{ skin: string; face: string | null } | null>(null);
  const [failed, setFailed] = useState<readonly string[]>([]);

  useEffect(() => {
    if (!isSkinDataAddress(skinPng)) return;
    let current = true;
    void cutFace(skinPng).then((face) => {
      if (current) setCut({ skin: skinPng, face });
    });
    return () => {
      current = false;
    };
  }, [skinPng]);

  const face = cut && cut.skin === skinPng ? cut.face : null;
  const candidates = [...(face ? [face] : []), ...headCandidates({ name, id, microsoft, size })];
  const src = candidates.find((address) => !failed.includes(address));
  if (!src) return <DrawnHead class={className} />;
  return (
    <Img
      src={src}
      alt=""
      width={20}
      height={20}
      loading="lazy"
      data-player-head={name}
      class={className}
      onFailed={(address) => setFailed((list) => (list.includes(address) ? list : [...list, address]))}
    />
  );
}
