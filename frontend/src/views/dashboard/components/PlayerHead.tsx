import { useEffect, useState } from "preact/hooks";
import { type HeadSource, headCandidates, isSkinDataAddress } from "../playerHead";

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

// A player's head, 20 pixels square: cut from the profile's own skin, or from the image services.
export function PlayerHead(source: HeadSource) {
  const { name, id, microsoft, skinPng, size = 32 } = source;
  const candidates = headCandidates({ name, id, microsoft, size });
  const [face, setFace] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  const key = candidates.join(" ");

  useEffect(() => {
    setIndex(0);
    setFace(null);
    if (!isSkinDataAddress(skinPng)) return;
    let current = true;
    void cutFace(skinPng).then((cut) => {
      if (current) setFace(cut);
    });
    return () => {
      current = false;
    };
  }, [skinPng, key]);

  const src = face ?? candidates[Math.min(index, candidates.length - 1)];
  return (
    <img
      src={src}
      alt=""
      width={20}
      height={20}
      loading="lazy"
      data-player-head={name}
      class="h-5 w-5 shrink-0 rounded [image-rendering:pixelated]"
      onError={() => {
        if (!face) setIndex((i) => Math.min(i + 1, candidates.length - 1));
      }}
    />
  );
}
