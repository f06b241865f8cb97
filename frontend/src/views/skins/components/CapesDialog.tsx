import { Dialog } from "../../../components/Dialog";
import { Spinner } from "../../../components/Spinner";
import { useTranslation } from "../../../i18n";
import { useSkinsScreenStore } from "../skinsScreenStore";
import { capeImage } from "../skinsRules";
import { CapePreview } from "./CapePreview";
import { SkinViewer } from "./SkinViewer";

const tileClass = (chosen: boolean) =>
  `flex h-[150px] w-[128px] items-center justify-center overflow-hidden rounded-xl border-2 bg-kelo-muted transition-colors ${
    chosen ? "border-[#9f0c0c]" : "border-kelo-border hover:border-primary/60"
  }`;

export function CapesDialog({ skin }: { skin: string | null }) {
  const t = useTranslation();
  const s = useSkinsScreenStore();
  const chosen = s.capes.find((c) => c.id === s.chosenCape);
  return (
    <Dialog
      title={t("ui.editSkin")}
      subtitle={t("ui.editSkinDescription")}
      maxWidth={880}
      onClose={s.closeCapes}
      footer={
        <>
          <div class="flex justify-end gap-2">
            <button
              type="button"
              data-cape-cancel
              class="rounded-lg border border-kelo-border px-4 py-2 text-sm text-kelo-text hover:border-primary"
              onClick={s.closeCapes}
            >
              {t("common.cancel")}
            </button>
            <button
              type="button"
              data-cape-save
              disabled={s.capeSaving || s.capesLoading}
              class="rounded-lg bg-primary px-4 py-2 text-sm font-semibold text-[#fff] hover:bg-accent disabled:cursor-not-allowed disabled:opacity-50"
              onClick={() => void s.saveCape()}
            >
              {t("common.save")}
            </button>
          </div>
          {s.capeError ? (
            <p role="alert" data-cape-error class="mt-3 text-right text-sm text-kelo-danger">
              {s.capeError}
            </p>
          ) : null}
        </>
      }
    >
      <div class="flex flex-col gap-6 md:flex-row" data-capes-dialog>
        <SkinViewer skin={skin} cape={capeImage(chosen)} />
        <div class="min-w-0 flex-1">
          {s.capesLoading ? (
            <div class="flex justify-center py-12 text-kelo-text-muted">
              <Spinner class="h-7! w-7!" />
            </div>
          ) : (
            <>
              <div class="grid grid-cols-[repeat(auto-fill,128px)] gap-3">
                <button
                  type="button"
                  data-cape="none"
                  aria-pressed={s.chosenCape === null}
                  class={tileClass(s.chosenCape === null)}
                  onClick={() => s.chooseCape(null)}
                >
                  <span class="px-2 text-center text-sm text-kelo-text-muted">{t("ui.noCape")}</span>
                </button>
                {s.capes.map((cape) => {
                  const image = capeImage(cape);
                  return (
                    <button
                      key={cape.id}
                      type="button"
                      data-cape={cape.id}
                      title={cape.alias ?? cape.id}
                      aria-pressed={s.chosenCape === cape.id}
                      class={tileClass(s.chosenCape === cape.id)}
                      onClick={() => s.chooseCape(cape.id)}
                    >
                      {image ? <CapePreview cape={image} /> : <span class="text-xs">{cape.alias ?? cape.id}</span>}
                    </button>
                  );
                })}
              </div>
              {s.capes.length === 0 ? (
                <p data-no-capes class="mt-4 text-sm text-kelo-text-muted">
                  {t("ui.noCapesAvailable")}
                </p>
              ) : null}
            </>
          )}
        </div>
      </div>
    </Dialog>
  );
}
