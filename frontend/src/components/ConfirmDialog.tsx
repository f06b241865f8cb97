import { useState } from "preact/hooks";
import { useTranslation } from "../i18n";
import { Button } from "./Button";
import { Dialog } from "./Dialog";

interface ConfirmDialogProps {
  title: string;
  text: string;
  confirmLabel: string;
  // Confirming runs this, then closes the dialog.
  onConfirm: () => void | Promise<void>;
  onClose: () => void;
  destructive?: boolean;
}

// Asks once before an action that cannot be undone; cancelling closes without acting.
export function ConfirmDialog({
  title,
  text,
  confirmLabel,
  onConfirm,
  onClose,
  destructive = true,
}: ConfirmDialogProps) {
  const t = useTranslation();
  const [running, setRunning] = useState(false);
  const confirm = async () => {
    setRunning(true);
    try {
      await onConfirm();
    } finally {
      setRunning(false);
      onClose();
    }
  };
  return (
    <Dialog
      title={title}
      maxWidth={440}
      onClose={onClose}
      footer={
        <div class="flex justify-end gap-2">
          <Button onClick={onClose}>{t("common.cancel")}</Button>
          <Button data-confirm variant={destructive ? "destructive" : "primary"} busy={running} onClick={confirm}>
            {confirmLabel}
          </Button>
        </div>
      }
    >
      <p class="text-sm text-kelo-text-muted">{text}</p>
    </Dialog>
  );
}
