import { useState } from "preact/hooks";
import { Button } from "../../../components/Button";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { FolderIcon, TrashIcon } from "../../../components/icons";
import { useTranslation } from "../../../i18n";
import { useLauncherStore } from "../../../stores/launcherStore";

// The selected installed instance's folder, and its deletion after a confirmation.
export function InstanceActions({ versionId }: { versionId: string }) {
  const t = useTranslation();
  const openVersionFolder = useLauncherStore((s) => s.openVersionFolder);
  const deleteInstance = useLauncherStore((s) => s.deleteInstance);
  const [confirming, setConfirming] = useState(false);
  return (
    <div class="flex gap-2" data-instance-actions>
      <Button
        size="icon"
        data-open-folder
        title={t("version.openFolder")}
        aria-label={t("version.openFolder")}
        onClick={() => void openVersionFolder(versionId)}
      >
        <FolderIcon />
      </Button>
      <Button
        size="icon"
        data-delete-instance
        title={t("version.deleteInstance")}
        aria-label={t("version.deleteInstance")}
        onClick={() => setConfirming(true)}
      >
        <TrashIcon />
      </Button>
      {confirming ? (
        <ConfirmDialog
          title={t("version.deleteInstance")}
          text={t("version.confirmDelete")}
          confirmLabel={t("version.delete")}
          onConfirm={() => deleteInstance(versionId)}
          onClose={() => setConfirming(false)}
        />
      ) : null}
    </div>
  );
}
