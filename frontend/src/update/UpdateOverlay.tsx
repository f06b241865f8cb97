// The full-window overlay of a running update: its phase, the offered version and the
// progress; nothing under it can be used (the rest of the page is inert, dialogs included), and
// only its button in the error phase can be used in it. The panel takes the focus, drawn without a
// ring.
import { ModalLayer, UPDATE_RANK } from "../components/Layer";
import { useTranslation } from "../i18n";
import type { UpdatePhase } from "./updateStore";
import { useUpdateStore } from "./updateStore";

const TITLE_KEYS: Record<UpdatePhase, string> = {
  downloading: "ui.updateAvailable",
  installing: "ui.updateInstallingTitle",
  restarting: "ui.updateRestarting",
  error: "ui.updateInterrupted",
};
const STATUS_KEYS: Record<UpdatePhase, string> = {
  downloading: "ui.updateDownloading",
  installing: "ui.updateInstalling",
  restarting: "ui.updateApplying",
  error: "ui.updateFailed",
};
const LABEL_KEYS: Record<UpdatePhase, string> = {
  downloading: "ui.downloading",
  installing: "ui.installing",
  restarting: "ui.applying",
  error: "ui.error",
};

function PhaseIcon({ phase }: { phase: UpdatePhase }) {
  if (phase === "error")
    return (
      <svg
        aria-hidden="true"
        viewBox="0 0 24 24"
        class="h-10 w-10 text-destructive"
        fill="none"
        stroke="currentColor"
        stroke-width="2"
      >
        <path d="M12 3 2 21h20L12 3z" stroke-linejoin="round" />
        <path d="M12 10v5M12 18h.01" stroke-linecap="round" />
      </svg>
    );
  return (
    <svg
      aria-hidden="true"
      viewBox="0 0 24 24"
      class={`h-10 w-10 text-primary ${phase === "downloading" ? "animate-spin" : "animate-pulse"}`}
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
    >
      <path d="M21 12a9 9 0 1 1-3-6.7" />
      <path d="M21 3v6h-6" />
    </svg>
  );
}

export function UpdateOverlay() {
  const t = useTranslation();
  const update = useUpdateStore((s) => s.update);
  if (!update) return null;
  const { phase, progress } = update;
  const status = phase === "error" ? (update.detail ?? t("ui.updateFailed")) : t(STATUS_KEYS[phase]);
  return (
    <ModalLayer rank={UPDATE_RANK}>
      <div
        data-update-overlay={phase}
        data-snow-ignore
        class="fixed inset-0 z-[100] flex items-center justify-center kelo-veil bg-black/70 p-6 backdrop-blur-md"
      >
        <div
          role="alertdialog"
          aria-modal="true"
          aria-label={t(TITLE_KEYS[phase])}
          tabIndex={-1}
          class="kelo-panel kelo-floating w-full max-w-[672px] rounded-2xl p-8 shadow-2xl outline-none"
        >
          <div class="flex items-center gap-4">
            <PhaseIcon phase={phase} />
            <div>
              <h2 class="font-heading text-xl font-bold tracking-wide">{t(TITLE_KEYS[phase])}</h2>
              <p class="text-sm text-kelo-text-muted">
                {t("ui.versionLabel")} {update.version}
              </p>
            </div>
          </div>
          <p data-update-status class="mt-6 text-sm">
            {status}
          </p>
          <div
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={progress}
            class="relative mt-3 h-2 overflow-hidden rounded-full bg-kelo-secondary"
          >
            <div
              class="h-full rounded-full bg-primary transition-[width] duration-[450ms] ease-out"
              style={{ width: `${progress}%` }}
            />
            {phase === "error" ? null : <div class="kelo-update-highlight absolute inset-0" />}
          </div>
          <div class="mt-2 flex justify-between text-xs text-kelo-text-muted">
            <span>{t(LABEL_KEYS[phase])}</span>
            <span data-update-progress>{progress}%</span>
          </div>
          {phase === "error" ? (
            <button
              type="button"
              class="mt-6 rounded-lg bg-kelo-secondary px-4 py-2 text-sm font-semibold hover:bg-kelo-muted"
              onClick={() => useUpdateStore.getState().dismiss()}
            >
              Cerrar
            </button>
          ) : (
            <p class="mt-6 text-xs text-kelo-text-muted">La aplicación se reiniciará automáticamente al terminar.</p>
          )}
        </div>
      </div>
    </ModalLayer>
  );
}
