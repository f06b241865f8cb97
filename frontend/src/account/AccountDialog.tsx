import { Dialog } from "../components/Dialog";
import { useTranslation } from "../i18n";
import { useApiStatusStore } from "../stores/apiStatusStore";

// The account dialog of the top bar's account button; the link flows fill its body.
export function AccountDialog({ onClose }: { onClose: () => void }) {
  const t = useTranslation();
  const available = useApiStatusStore((s) => s.available);
  return (
    <Dialog title={t("ui.account")} subtitle={t("ui.accountSubtitle")} maxWidth={520} onClose={onClose}>
      {available ? null : <p class="text-sm text-kelo-text-muted">{t("ui.accountOffline")}</p>}
    </Dialog>
  );
}
