import { useLayoutEffect, useRef } from "preact/hooks";

interface ImgProps {
  src: string;
  alt: string;
  class?: string;
  width?: number;
  height?: number;
  style?: { width?: number; height?: number };
  loading?: "lazy" | "eager";
  referrerpolicy?: "no-referrer";
  [data: `data-${string}`]: string | undefined;
  // Told, with the address, when it cannot be shown.
  onFailed: (src: string) => void;
}

// An img that tells when its address cannot be shown: by its error event, or by being done
// without a picture as soon as it is drawn (an answer the engine already held), so that a
// failure settled before the handler could hear of it still counts.
export function Img({ src, alt, onFailed, ...rest }: ImgProps) {
  const image = useRef<HTMLImageElement>(null);
  useLayoutEffect(() => {
    const element = image.current;
    if (element?.complete && element.naturalWidth === 0) onFailed(src);
  }, [src]);
  return <img {...rest} ref={image} src={src} alt={alt} onError={() => onFailed(src)} />;
}
