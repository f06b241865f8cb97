import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { errorText } from "../../../bridge";
import { Button } from "../../../components/Button";
import { Dialog } from "../../../components/Dialog";
import { ImportIcon, PlusIcon } from "../../../components/icons";
import { Select } from "../../../components/Select";
import { useTranslation } from "../../../i18n";
import { useLauncherStore } from "../../../stores/launcherStore";
import { instanceIdOf, isUsableInstanceId } from "../instanceId";
import { usePlayStore } from "../playStore";
import { useLoaderVersions } from "../useLoaderVersions";
import { offeredGameVersions } from "../versionGroups";

export const LOADERS = [
  { value: "fabric", label: "Fabric" },
  { value: "neoforge", label: "NeoForge" },
  { value: "forge", label: "Forge" },
  { value: "quilt", label: "Quilt" },
  { value: "vanilla", label: "Vanilla" },
] as const;

// An upload quicker than this shows no progress.
const PROGRESS_DELAY_MS = 1000;

// After a new instance: the list again, the new one selected.
async function showNewInstance(id: string) {
  const store = useLauncherStore.getState();
  await store.fetchVersions();
  if (id) await useLauncherStore.getState().selectVersion(id);
}

// A new instance from a name, a game version and a loader, or from an imported modpack. The
// fields stay while the dialog is closed.
export function CreateInstanceDialog() {
  const t = useTranslation();
  const versions = useLauncherStore((s) => s.versions);
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [gameVersion, setGameVersion] = useState<string | null>("1.21.4");
  const [loader, setLoader] = useState("fabric");
  const [creating, setCreating] = useState(false);
  const [importing, setImporting] = useState(false);
  const [importError, setImportError] = useState("");
  // The upload's share sent, in percent; shown once the upload has taken a second.
  const [uploaded, setUploaded] = useState<number | null>(null);
  const [createError, setCreateError] = useState("");
  // Set while an upload or its import runs: closing the dialog aborts it.
  const upload = useRef<AbortController | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  useEffect(() => () => upload.current?.abort(), []);

  const offered = useMemo(() => offeredGameVersions(versions), [versions]);
  const loaderVersions = useLoaderVersions(open, loader, offered, gameVersion, setGameVersion, (l) =>
    usePlayStore.getState().getLoaderMcVersions(l),
  );
  // A new list of offered versions starts without the last creation's error.
  const offeredKey = offered.join("\n");
  useEffect(() => setCreateError(""), [offeredKey]);
  const shownVersions = loaderVersions.filtered ?? offered;
  const id = instanceIdOf(name);
  const error = createError || loaderVersions.error;
  const canCreate =
    !creating && !loaderVersions.loading && name.trim() !== "" && isUsableInstanceId(id) && gameVersion !== null;

  // The import box as it is with no upload.
  const endUpload = () => {
    upload.current = null;
    setUploaded(null);
    setImporting(false);
  };

  // Cancel, Escape, the close button and a press outside: the upload or import under way ends
  // with the dialog, leaving no instance.
  const close = () => {
    if (upload.current) {
      upload.current.abort();
      endUpload();
    }
    setOpen(false);
  };

  const changeLoader = (next: string) => {
    setCreateError("");
    setLoader(next);
  };

  const create = async () => {
    if (!canCreate || gameVersion === null) return;
    setCreating(true);
    setCreateError("");
    try {
      const created = await usePlayStore.getState().createInstance({ id, baseVersion: gameVersion, loader });
      await showNewInstance(created);
      setOpen(false);
      setName("");
    } catch (failure) {
      console.error("Failed to create instance:", failure);
      setCreateError(errorText(failure));
    } finally {
      setCreating(false);
    }
  };

  const importFile = async (file: File) => {
    setImportError("");
    setImporting(true);
    const controller = new AbortController();
    upload.current = controller;
    // Only the upload under way draws in the box, not one the dialog's closing cancelled.
    const current = () => upload.current === controller;
    let sent = 0;
    let shown = false;
    const show = setTimeout(() => {
      shown = current();
      if (shown) setUploaded(sent);
    }, PROGRESS_DELAY_MS);
    const progress = (bytes: number, total: number) => {
      sent = Math.floor((bytes / total) * 100);
      if (shown && current()) setUploaded(sent);
    };
    try {
      const created = await usePlayStore
        .getState()
        .importModpack(file.name, file, { onProgress: progress, signal: controller.signal });
      // Also after a cancel that came once the instance was kept: it is there, and selected.
      await showNewInstance(created);
      if (current()) setOpen(false);
    } catch (failure) {
      if (!controller.signal.aborted) setImportError(errorText(failure));
    } finally {
      clearTimeout(show);
      // A cancelled upload's box was cleared when the dialog closed; a later one may run now.
      if (current()) endUpload();
    }
  };

  return (
    <>
      <Button
        size="icon"
        data-create-instance
        title={t("version.createInstance")}
        aria-label={t("version.createInstance")}
        onClick={() => setOpen(true)}
      >
        <PlusIcon />
      </Button>
      {open ? (
        <Dialog
          title={t("version.createInstanceTitle")}
          subtitle={t("version.createInstanceDesc")}
          maxWidth={560}
          onClose={close}
          footer={
            <div class="flex justify-end gap-2">
              <Button data-create-cancel onClick={close}>
                {t("common.cancel")}
              </Button>
              <Button
                type="submit"
                form="create-instance"
                variant="primary"
                data-create
                busy={creating}
                disabled={!canCreate}
              >
                {t("version.create")}
              </Button>
            </div>
          }
        >
          <div class="rounded-xl border border-dashed border-kelo-border bg-kelo-muted p-4" data-import-box>
            <div class="flex items-center gap-3">
              <span class="text-primary">
                <ImportIcon />
              </span>
              <div class="min-w-0 flex-1">
                <p class="text-sm font-bold text-kelo-text">{t("version.importModpack")}</p>
                <p class="text-xs text-kelo-text-muted">{t("version.importModpackDesc")}</p>
              </div>
              <Button busy={importing} data-import onClick={() => chooser.current?.click()}>
                {importing ? t("version.importing") : t("version.import")}
              </Button>
              <input
                ref={chooser}
                type="file"
                accept=".mrpack,.zip"
                class="hidden"
                data-import-file
                onChange={(event) => {
                  const input = event.currentTarget;
                  const file = input.files?.[0];
                  // Reset, so that the same file can be chosen again.
                  input.value = "";
                  if (file) void importFile(file);
                }}
              />
            </div>
            {uploaded !== null ? (
              <div class="mt-3 flex items-center gap-3 text-xs text-kelo-text-muted">
                <div
                  role="progressbar"
                  aria-valuemin={0}
                  aria-valuemax={100}
                  aria-valuenow={uploaded}
                  data-import-progress
                  class="h-2 flex-1 overflow-hidden rounded-full bg-kelo-secondary"
                >
                  <div class="h-full rounded-full bg-primary transition-[width]" style={{ width: `${uploaded}%` }} />
                </div>
                <span>{uploaded}%</span>
              </div>
            ) : null}
            {importError ? (
              <p role="alert" data-import-error class="mt-2 text-sm text-kelo-danger">
                {importError}
              </p>
            ) : null}
          </div>

          <form
            id="create-instance"
            class="mt-5"
            onSubmit={(event) => {
              event.preventDefault();
              void create();
            }}
          >
            <label class="text-xs font-semibold tracking-wide text-kelo-text-muted" for="instance-name">
              {t("version.instanceName")}
            </label>
            <input
              id="instance-name"
              name="instance-name"
              class="mt-1.5 h-11 w-full rounded-xl border border-kelo-border bg-kelo-muted px-3 text-sm text-kelo-text outline-none focus:border-primary"
              placeholder={t("version.instanceNamePlaceholder")}
              value={name}
              onInput={(event) => setName(event.currentTarget.value)}
            />
            <div class="mt-4 grid grid-cols-2 gap-3">
              <Select
                name="game-version"
                label={t("version.minecraftVersion")}
                options={shownVersions.map((v) => ({ value: v, label: v }))}
                value={gameVersion}
                placeholder="Версия"
                maxLines={15}
                onChange={(v) => setGameVersion(v)}
              />
              <Select
                name="loader"
                label={t("version.loader")}
                options={LOADERS}
                value={loader}
                fallbackLabel="Fabric"
                onChange={changeLoader}
              />
            </div>
            {error ? (
              <p role="alert" data-create-error class="mt-4 text-sm text-kelo-danger">
                {error}
              </p>
            ) : null}
          </form>
        </Dialog>
      ) : null}
    </>
  );
}
