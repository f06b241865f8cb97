import { useState } from "preact/hooks";
import { Button } from "../../../components/Button";
import { Dialog } from "../../../components/Dialog";
import { Spinner } from "../../../components/Spinner";
import { useTranslation } from "../../../i18n";
import { useApiStatusStore } from "../../../stores/apiStatusStore";
import { useLauncherStore } from "../../../stores/launcherStore";
import { openUrl } from "../../../window/windowControls";
import { useMsaAuth } from "../useMsaAuth";
import { MicrosoftLogo } from "./MicrosoftLogo";

type Kind = "offline" | "premium";

// Adds an offline profile from a name, or a Microsoft one through the device-code sign-in.
export function AddProfileDialog({ onClose }: { onClose: () => void }) {
  const t = useTranslation();
  const available = useApiStatusStore((s) => s.available);
  const [kind, setKind] = useState<Kind>("offline");
  const msa = useMsaAuth(() => onClose());

  const close = () => {
    msa.reset();
    onClose();
  };
  const choose = (next: Kind) => {
    if (next === "offline") msa.reset();
    setKind(next);
  };

  return (
    <Dialog title="Añadir perfil" subtitle={t("ui.profileSubtitle")} maxWidth={520} onClose={close}>
      <span class="text-xs font-semibold tracking-wide text-kelo-text-muted">{t("ui.accountType")}</span>
      <div class="mt-2 grid grid-cols-2 gap-3">
        <KindTile
          name="offline"
          title="No-Premium"
          description={t("ui.noPremiumDesc")}
          chosen={kind === "offline"}
          onChoose={() => choose("offline")}
        />
        <KindTile
          name="premium"
          title="Premium"
          description={t("ui.premiumDesc")}
          chosen={kind === "premium"}
          disabled={!available}
          tooltip={available ? undefined : t("ui.unavailable")}
          onChoose={() => choose("premium")}
        />
      </div>
      <div class="mt-5">{kind === "offline" ? <OfflinePanel onDone={close} /> : <PremiumPanel msa={msa} />}</div>
    </Dialog>
  );
}

interface KindTileProps {
  name: Kind;
  title: string;
  description: string;
  chosen: boolean;
  disabled?: boolean;
  tooltip?: string;
  onChoose: () => void;
}

function KindTile({ name, title, description, chosen, disabled, tooltip, onChoose }: KindTileProps) {
  return (
    <button
      type="button"
      data-profile-kind={name}
      aria-pressed={chosen}
      disabled={disabled}
      title={tooltip}
      class={`rounded-xl border p-3 text-left transition-colors disabled:cursor-not-allowed disabled:opacity-50 ${chosen ? "border-primary bg-primary/20" : "border-kelo-border bg-kelo-muted hover:border-primary/60"}`}
      onClick={onChoose}
    >
      <span class="block text-sm font-bold text-kelo-text">{title}</span>
      <span class={`mt-0.5 block text-xs ${chosen ? "text-kelo-text" : "text-kelo-text-muted"}`}>{description}</span>
    </button>
  );
}

function OfflinePanel({ onDone }: { onDone: () => void }) {
  const t = useTranslation();
  const addOfflineProfile = useLauncherStore((s) => s.addOfflineProfile);
  const [name, setName] = useState("");
  // The back end's text when it refused the last add: the dialog stays open with it.
  const [refused, setRefused] = useState<string | null>(null);
  const trimmed = name.trim();
  const submit = async () => {
    if (!trimmed) return;
    const refusal = await addOfflineProfile(trimmed);
    setRefused(refusal);
    if (refusal !== null) return;
    setName("");
    onDone();
  };
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label class="text-xs font-semibold tracking-wide text-kelo-text-muted" for="offline-name">
        {t("profile.username")}
      </label>
      <div class="mt-1.5 flex h-11 items-center rounded-xl border border-kelo-border bg-kelo-muted px-3 focus-within:border-primary">
        <span class="mr-1 text-kelo-text-muted">@</span>
        <input
          id="offline-name"
          name="username"
          class="h-full flex-1 bg-transparent text-sm text-kelo-text outline-none"
          placeholder={t("ui.nicknamePlaceholder")}
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
      </div>
      <p class="mt-1.5 text-xs text-kelo-text-muted">{t("ui.noPremiumHint")}</p>
      <Button type="submit" variant="primary" class="mt-4 w-full" disabled={!trimmed}>
        {t("ui.createNoPremium")}
      </Button>
      {refused !== null ? (
        <p role="alert" data-offline-error class="mt-2 break-words text-sm text-kelo-danger">
          {t("profile.addOfflineError")}: {refused}
        </p>
      ) : null}
    </form>
  );
}

function PremiumPanel({ msa }: { msa: ReturnType<typeof useMsaAuth> }) {
  const t = useTranslation();
  const available = useApiStatusStore((s) => s.available);
  const { deviceCode, polling, error, startAuth } = msa;

  if (deviceCode) {
    return (
      <div class="flex flex-col items-center gap-3 text-center" data-msa="code">
        <p class="text-sm text-kelo-text-muted">{t("profile.microsoftLoginInstructions")}</p>
        <code class="select-all font-mono text-3xl font-bold tracking-[0.2em] text-kelo-text">
          {deviceCode.user_code}
        </code>
        <Button variant="primary" onClick={() => void openUrl(deviceCode.verification_uri)}>
          {t("profile.microsoftLoginLink")}
        </Button>
        <p class="flex items-center gap-2 text-xs text-kelo-text-muted">
          <Spinner /> {t("profile.microsoftLoginWaiting")}
        </p>
      </div>
    );
  }
  if (polling) {
    return (
      <p class="flex items-center justify-center gap-2 py-6 text-sm text-kelo-text-muted" data-msa="signing-in">
        <Spinner /> {t("ui.signingIn")}
      </p>
    );
  }
  return (
    <div class="flex flex-col items-center gap-2 text-center" data-msa="start">
      <MicrosoftLogo />
      <p class="text-sm font-bold text-kelo-text">{t("ui.connectMicrosoft")}</p>
      <p class="text-xs text-kelo-text-muted">{t("ui.premiumHint")}</p>
      <Button variant="primary" class="mt-2 w-full" disabled={!available} onClick={() => void startAuth()}>
        {available ? t("profile.addMicrosoftProfile") : t("ui.unavailable")}
      </Button>
      {error ? (
        <p role="alert" class="text-sm text-kelo-danger">
          {t("profile.microsoftLoginError")}: {error}
        </p>
      ) : null}
    </div>
  );
}
