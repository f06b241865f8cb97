import { art } from "./art";
import { characterLayout } from "./characterLayout";

export function Background({ width, height }: { width: number; height: number }) {
  const layout = characterLayout(width, height);
  return (
    <div class="pointer-events-none absolute inset-0 overflow-hidden" data-snow-ignore>
      <img src={art.windowBackground} alt="" class="absolute inset-0 h-full w-full object-cover" />
      <div class="absolute inset-0 bg-gradient-to-b from-[#0a0b0f]/50 to-transparent" />
      <div class="absolute inset-0 bg-gradient-to-t from-[#0a0b0f] to-[#0a0b0f]/40" />
      <img
        src={art.character}
        alt=""
        data-character
        class="absolute w-auto object-contain"
        style={{
          left: `${-0.08 * width}px`,
          height: `${layout.height * height}px`,
          maxWidth: `${layout.maxWidth * width}px`,
          bottom: `${layout.bottom * height}px`,
        }}
      />
    </div>
  );
}
