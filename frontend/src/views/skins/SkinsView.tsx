import { useEffect, useRef, useState } from "preact/hooks";
import { Img } from "../../components/Img";
import { DrawnHead, PlayerHead } from "../../components/PlayerHead";
import { Spinner } from "../../components/Spinner";
import { ViewHeader } from "../../components/ViewHeader";
import { useTranslation } from "../../i18n";
import { useLauncherStore } from "../../stores/launcherStore";
import type { ViewProps } from "../viewProps";
import { CapesDialog } from "./components/CapesDialog";
import { SkinViewer } from "./components/SkinViewer";
import { useSkinsScreenStore } from "./skinsScreenStore";
import { imageAddress, POPULAR_SKINS, popularBodyUrl } from "./skinsRules";

// A popular player's full-body render, or the player's head when the render cannot be loaded.
function PopularSkinImage({ name, label }: { name: string; label: string }) {
  const [failed, setFailed] = useState(false);
  const body = popularBodyUrl(name);
  if (failed || !body) {
    return (
      <span class="flex flex-col items-center gap-2">
        <PlayerHead name={name} microsoft={false} size={96} class="h-24 w-24" />
        <span class="text-xs font-medium text-kelo-text">{label}</span>
      </span>
    );
  }
  return <Img src={body} alt={label} loading="lazy" class="h-36 object-contain" onFailed={() => setFailed(true)} />;
}

// A saved skin's image, or a drawn head when its data cannot be shown.
function SavedSkinImage({ src }: { src: string }) {
  const [failed, setFailed] = useState(false);
  if (failed) return <DrawnHead class="h-20 w-20" />;
  return (
    <Img src={src} alt="" class="h-20 object-contain [image-rendering:pixelated]" onFailed={() => setFailed(true)} />
  );
}

export function SkinsView({ onBack }: ViewProps) {
  const t = useTranslation();
  const selectedId = useLauncherStore((s) => s.state?.selectedProfileId ?? null);
  const profile = useLauncherStore((s) => s.profiles.find((p) => p.id === selectedId) ?? null);
  const wardrobe = useLauncherStore((s) => s.wardrobe);
  const s = useSkinsScreenStore();
  const chooser = useRef<HTMLInputElement>(null);

  useEffect(() => {
    useSkinsScreenStore.getState().reset();
    void useLauncherStore.getState().fetchWardrobe();
    return () => useSkinsScreenStore.getState().reset();
  }, []);

  const skin = profile?.skinPng ?? null;
  const cape = imageAddress(profile?.capePng);
  const busy = s.busy !== null;
  return (
    <section data-view="skins" class="flex flex-col gap-4">
      <ViewHeader title="ui.skins" subtitle="ui.skinsSubtitle" onClose={onBack} />
      {!profile ? (
        <div
          data-no-skin-profile
          class="rounded-2xl border-2 border-dashed border-kelo-border p-10 text-center text-sm text-kelo-text-muted"
        >
          {t("ui.noSkinProfile")}
        </div>
      ) : (
        <div class="grid grid-cols-1 gap-4 lg:grid-cols-[360px_1fr]">
          <div class="kelo-panel flex flex-col items-center gap-4 rounded-2xl p-5">
            <h2 class="self-start font-semibold text-kelo-text">{t("ui.currentSkin")}</h2>
            <SkinViewer skin={skin} cape={cape} />
            <button
              type="button"
              data-edit-skin
              class="rounded-lg border border-kelo-border px-4 py-2 text-sm font-medium text-kelo-text hover:border-primary"
              onClick={() => void s.openCapes()}
            >
              {t("ui.editSkin")}
            </button>
            {s.error ? (
              <p role="alert" data-skin-error class="text-center text-sm text-kelo-danger">
                {s.error}
              </p>
            ) : null}
            {s.success ? (
              <p data-skin-success class="text-center text-sm text-kelo-positive">
                {s.success}
              </p>
            ) : null}
          </div>
          <div class="flex min-w-0 flex-col gap-4">
            <div class="kelo-panel rounded-2xl p-5">
              <h2 class="font-semibold text-kelo-text">{t("ui.popularSkins")}</h2>
              <p class="mt-1 text-sm text-kelo-text-muted">{t("ui.popularSkinsDesc")}</p>
              <div class="mt-4 grid grid-cols-2 gap-3 xl:grid-cols-4">
                {POPULAR_SKINS.map((entry) => (
                  <button
                    key={entry.name}
                    type="button"
                    data-popular={entry.name}
                    disabled={busy}
                    onClick={() => void s.applyPopular(entry.name)}
                    class="relative flex h-40 items-center justify-center overflow-hidden rounded-xl border border-kelo-border bg-kelo-muted hover:border-primary disabled:cursor-not-allowed disabled:opacity-60"
                  >
                    <PopularSkinImage name={entry.name} label={entry.label} />
                    {s.busy === entry.name ? (
                      <span class="absolute inset-0 flex items-center justify-center bg-black/50 text-white">
                        <Spinner class="h-6! w-6!" />
                      </span>
                    ) : null}
                  </button>
                ))}
              </div>
            </div>
            <div class="kelo-panel rounded-2xl p-5">
              <h2 class="font-semibold text-kelo-text">{t("ui.savedSkins")}</h2>
              <div class="mt-4 grid max-h-[420px] grid-cols-3 gap-3 overflow-y-auto md:grid-cols-4">
                <button
                  type="button"
                  data-add-skin
                  disabled={busy}
                  onClick={() => chooser.current?.click()}
                  class="flex h-32 flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-kelo-border text-sm text-kelo-text-muted hover:border-primary disabled:cursor-not-allowed disabled:opacity-60"
                >
                  {s.busy === "upload" ? <Spinner class="h-5.5! w-5.5!" /> : <span class="text-2xl">+</span>}
                  {t("ui.addSkin")}
                </button>
                {wardrobe.map((saved) => (
                  <button
                    key={saved.id}
                    type="button"
                    data-saved-skin={saved.id}
                    title={saved.name}
                    disabled={busy}
                    onClick={() => void s.applySaved(saved.id)}
                    class="relative flex h-32 flex-col items-center justify-between overflow-hidden rounded-xl border border-kelo-border bg-kelo-muted p-2 hover:border-primary disabled:cursor-not-allowed disabled:opacity-60"
                  >
                    <SavedSkinImage src={saved.base64Data} />
                    <span class="w-full truncate text-center text-xs text-kelo-text">{saved.name}</span>
                    {s.busy === saved.id ? (
                      <span class="absolute inset-0 flex items-center justify-center bg-black/50 text-white">
                        <Spinner class="h-5.5! w-5.5!" />
                      </span>
                    ) : null}
                  </button>
                ))}
              </div>
              <input
                ref={chooser}
                type="file"
                accept="image/png"
                data-skin-file
                class="hidden"
                onChange={(event) => {
                  const input = event.currentTarget as HTMLInputElement;
                  const file = input.files?.[0];
                  input.value = "";
                  if (file) void s.upload(file);
                }}
              />
            </div>
          </div>
        </div>
      )}
      {s.capesOpen ? <CapesDialog skin={skin} /> : null}
    </section>
  );
}
