import { useState } from "preact/hooks";
import { Button } from "../components/Button";
import { CloseButton } from "../components/CloseButton";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { useTranslation } from "../i18n";
import { useLauncherStore } from "../stores/launcherStore";

// The back end's notice of profiles that cannot be read now, shown as it came: the player
// dismisses it, or discards those profiles after being told that they are lost. A store that
// cannot be opened at all is told in the page's language, with the back end's reason; there
// is nothing to discard then.
export function ProfilesNotice() {
  const t = useTranslation();
  const unreadable = useLauncherStore((s) => s.unreadableProfiles);
  const unopenable = useLauncherStore((s) => s.unopenableProfiles);
  const dismiss = useLauncherStore((s) => s.dismissUnreadableProfiles);
  const discard = useLauncherStore((s) => s.discardUnreadableProfiles);
  const [confirming, setConfirming] = useState(false);
  const text = unopenable ?? unreadable;
  if (!text) return null;
  return (
    <>
      <div
        role="status"
        data-profiles-notice={unopenable ? "unopenable" : "unreadable"}
        class="kelo-panel kelo-floating fixed left-1/2 top-20 z-[70] flex max-w-xl -translate-x-1/2 items-start gap-3 rounded-xl px-4 py-3 text-sm text-kelo-text shadow-lg"
      >
        <span class="mt-0.5 h-2.5 w-2.5 shrink-0 rounded-full bg-primary" />
        <div class="flex flex-col items-start gap-2">
          {unopenable ? <span class="break-words font-semibold">{t("profile.storeUnopenable")}</span> : null}
          <span class="break-words">{text}</span>
          {unopenable ? null : (
            <Button size="sm" variant="secondary" data-discard onClick={() => setConfirming(true)}>
              {t("profile.discardKept")}
            </Button>
          )}
        </div>
        <CloseButton class="ml-2 text-kelo-text-muted hover:text-kelo-text" iconClass="h-4 w-4" onClose={dismiss} />
      </div>
      {confirming ? (
        <ConfirmDialog
          title={t("profile.discardKept")}
          text={t("profile.discardKeptWarning")}
          confirmLabel={t("profile.discardKeptConfirm")}
          onConfirm={discard}
          onClose={() => setConfirming(false)}
        />
      ) : null}
    </>
  );
}
