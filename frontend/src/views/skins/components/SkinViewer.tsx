import { useEffect, useRef, useState } from "preact/hooks";
import { useTranslation } from "../../../i18n";

const loadPlayerView = () => import("../playerView3d");

// The turning 3D player of a skin and cape, or a placeholder without a skin, when the skin's
// image cannot be loaded, or when the 3D view cannot start.
export function SkinViewer({ skin, cape }: { skin: string | null; cape: string | null }) {
  const t = useTranslation();
  const canvas = useRef<HTMLCanvasElement>(null);
  const drawn = `${skin ?? ""}|${cape ?? ""}`;
  // The images whose view failed; other images try again.
  const [failed, setFailed] = useState<string | null>(null);

  useEffect(() => {
    if (!skin || !canvas.current) return;
    let dispose: (() => void) | null = null;
    let gone = false;
    const target = canvas.current;
    // A failed view is freed at once: its canvas gives way to the placeholder.
    const fail = () => {
      if (gone) return;
      gone = true;
      dispose?.();
      dispose = null;
      setFailed(drawn);
    };
    void loadPlayerView()
      .then((m) => {
        if (!gone) dispose = m.createPlayerView(target, { skin, cape, onSkinFailed: fail });
      })
      .catch((error) => {
        console.error("[Kelo Skins] The 3D view could not start:", error);
        fail();
      });
    return () => {
      gone = true;
      dispose?.();
    };
  }, [skin, cape]);

  if (!skin || failed === drawn) {
    return (
      <div
        data-skin-placeholder
        class="flex h-[360px] w-[300px] max-w-full flex-col items-center justify-center gap-3 rounded-2xl border-2 border-dashed border-kelo-border text-kelo-text-muted"
      >
        <svg aria-hidden="true" viewBox="0 0 24 24" class="h-10 w-10 fill-none stroke-current" stroke-width="1.6">
          <circle cx="12" cy="7" r="4" />
          <path d="M4 21v-2a6 6 0 0 1 6-6h4a6 6 0 0 1 6 6v2" />
        </svg>
        <span class="text-sm">{t("ui.noSkinAvailable")}</span>
      </div>
    );
  }
  // Keyed by the images so that a change rebuilds the canvas with the viewer.
  return <canvas key={drawn} ref={canvas} data-skin-canvas width={300} height={360} class="h-[360px] w-[300px]" />;
}
