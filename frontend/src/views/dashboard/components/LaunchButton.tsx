import { useEffect } from "preact/hooks";
import { errorText } from "../../../bridge";
import { DownloadIcon, PlayIcon } from "../../../components/icons";
import { useTranslation } from "../../../i18n";
import { useLauncherStore } from "../../../stores/launcherStore";
import { usePlayStore } from "../playStore";
import { launchFace, launchingText } from "../launchReducer";

// Starts the selected version for the selected profile and shows the launch's stages.
export function LaunchButton() {
  const t = useTranslation();
  const state = useLauncherStore((s) => s.state);
  const versions = useLauncherStore((s) => s.versions);
  const launch = usePlayStore((s) => s.launch);

  useEffect(() => {
    const store = usePlayStore.getState();
    const release = store.watchLaunch();
    void store.checkRunning();
    return release;
  }, []);

  if (!state) return null;
  const profileId = state.selectedProfileId;
  const versionId = state.selectedVersionId;
  const face = launchFace(launch);
  const disabled = !profileId || !versionId || face !== "idle";
  const installed = versions.some((v) => v.id === versionId && v.isLocal);

  const start = async () => {
    if (!profileId || !versionId || face !== "idle") return;
    const outcome = await usePlayStore
      .getState()
      .launchGame(profileId, versionId)
      .then(
        () => null,
        (error: unknown) => ({ error }),
      );
    // The launch installs the version before it answers, and may fail after that: the list is
    // read again only now.
    void useLauncherStore.getState().fetchVersions();
    if (outcome) {
      console.error(outcome.error);
      window.alert(`Launch error: ${errorText(outcome.error)}`);
    }
  };

  const look =
    face === "running"
      ? "border border-emerald-400/60 bg-emerald-600 text-[#fff]"
      : `bg-[#9F0C0C] text-[#fff] ${face === "idle" ? "hover:scale-[1.02] active:scale-[0.98]" : ""}`;
  return (
    <button
      type="button"
      data-snow-ignore
      data-launch-button
      data-face={face}
      disabled={disabled}
      class={`relative flex h-16 w-full flex-col items-center justify-center overflow-hidden rounded-2xl font-bold uppercase tracking-wider transition-transform disabled:cursor-not-allowed ${face === "idle" ? "disabled:opacity-60" : ""} ${look}`}
      onClick={() => void start()}
    >
      {face === "running" ? (
        <span class="flex items-center gap-3">
          <span class="h-2.5 w-2.5 animate-pulse rounded-full bg-emerald-200" />
          {t("launch.running")}
        </span>
      ) : face === "launching" ? (
        <>
          <span data-launch-text class="text-sm">
            {launchingText(launch, t)}
          </span>
          <span
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(launch.launchProgress)}
            class="absolute inset-x-0 bottom-0 h-1.5 bg-black/30"
          >
            <span class="block h-full bg-white/80 transition-[width]" style={{ width: `${launch.launchProgress}%` }} />
          </span>
        </>
      ) : (
        <span class="flex items-center gap-3 text-lg">
          {installed ? <PlayIcon /> : <DownloadIcon />}
          {installed ? t("launch.play") : t("launch.download")}
        </span>
      )}
    </button>
  );
}
