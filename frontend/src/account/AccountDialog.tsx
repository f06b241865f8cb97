import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";
import { invokeOrDefault } from "../bridge";
import { Dialog } from "../components/Dialog";
import { Img } from "../components/Img";
import { websiteBaseUrl } from "../config";
import { useTranslation } from "../i18n";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { avatarUrl, displayName, initials } from "./accountDisplay";
import { type LinkedUser, useAccountLinkStore } from "./accountLinkStore";

export const POLL_INTERVAL_MS = 3000;
export const COPIED_MS = 1500;

// Whether this run has started a link by itself already.
let autoStarted = false;
export function resetAutoStart(): void {
  autoStarted = false;
}

const openUrl = (url: string) => void invokeOrDefault("plugin:opener|open_url", { url });

function Spinner() {
  return (
    <span
      data-spinner
      aria-hidden="true"
      class="inline-block h-5 w-5 animate-spin rounded-full border-2 border-kelo-text-muted border-t-transparent"
    />
  );
}

function Avatar({ user, name, accountText }: { user: LinkedUser; name: string; accountText: string }) {
  const src = avatarUrl(user.avatar, websiteBaseUrl());
  // The address that failed; another one is tried.
  const [failed, setFailed] = useState<string | null>(null);
  if (src && failed !== src)
    return (
      <Img
        data-avatar
        src={src}
        alt=""
        referrerpolicy="no-referrer"
        class="h-24 w-24 rounded-full object-cover"
        onFailed={setFailed}
      />
    );
  return (
    <div
      data-avatar-fallback
      class="flex h-24 w-24 items-center justify-center rounded-full bg-kelo-secondary text-2xl font-bold"
    >
      {name === accountText ? (
        <svg
          aria-hidden="true"
          data-user-icon
          viewBox="0 0 24 24"
          class="h-10 w-10"
          fill="none"
          stroke="currentColor"
          stroke-width="2"
        >
          <circle cx="12" cy="8" r="4" />
          <path d="M4 21c0-4 4-6 8-6s8 2 8 6" />
        </svg>
      ) : (
        initials(name)
      )}
    </div>
  );
}

// The account dialog of the top bar's account button: offline note, check, linked account or
// the device-code link.
export function AccountDialog({ onClose }: { onClose: () => void }) {
  const t = useTranslation();
  const available = useApiStatusStore((s) => s.available);
  const { user, token, flow, loading, linking, error } = useAccountLinkStore();
  const [copied, setCopied] = useState(false);
  const linked = Boolean(user && token);

  useEffect(() => {
    if (autoStarted || !available || linked || flow || linking || loading) return;
    autoStarted = true;
    void useAccountLinkStore.getState().startLink();
  }, [available, linked, flow, linking, loading]);

  useEffect(() => {
    if (!flow || linked) return;
    const timer = setInterval(() => void useAccountLinkStore.getState().pollLink(), POLL_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [flow, linked]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copyCode = async (code: string) => {
    try {
      await navigator.clipboard.writeText(code);
      setCopied(true);
    } catch {
      // a refused clipboard changes nothing
    }
  };

  let body: ComponentChildren;
  if (!available) body = <p class="text-sm text-kelo-text-muted">{t("ui.accountOffline")}</p>;
  else if (loading)
    body = (
      <div class="flex justify-center py-6">
        <Spinner />
      </div>
    );
  else if (user && token) {
    const name = displayName(user, t("ui.account"));
    body = (
      <div data-linked class="flex flex-col items-center gap-3">
        <div class="kelo-card flex w-full flex-col items-center gap-2 rounded-xl p-4">
          <Avatar user={user} name={name} accountText={t("ui.account")} />
          <p data-display-name class="text-lg font-semibold">
            {name}
          </p>
          {user.email ? <p class="text-sm text-kelo-text-muted">{user.email}</p> : null}
        </div>
        <div class="flex gap-2">
          <button
            type="button"
            class="rounded-lg bg-kelo-secondary px-4 py-2 text-sm"
            onClick={() => openUrl(`${websiteBaseUrl()}/profile`)}
          >
            {t("ui.accountProfile")}
          </button>
          <button
            type="button"
            class="rounded-lg bg-destructive px-4 py-2 text-sm text-white"
            onClick={() => void useAccountLinkStore.getState().logout()}
          >
            {t("ui.accountUnlink")}
          </button>
        </div>
      </div>
    );
  } else
    body = (
      <div class="flex flex-col items-center gap-3">
        {flow ? (
          <>
            <p class="text-sm">{t("profile.microsoftLoginInstructions")}</p>
            <p class="text-sm text-kelo-text-muted">{t("profile.microsoftLoginCode")}</p>
            <button
              type="button"
              data-user-code
              title={t("ui.accountCopyCode")}
              class="rounded-lg bg-kelo-secondary px-4 py-2 font-mono text-3xl tracking-[0.3em]"
              onClick={() => void copyCode(flow.userCode)}
            >
              {flow.userCode}
              {copied ? (
                <span data-copied class="ml-2 text-base">
                  ✓
                </span>
              ) : null}
            </button>
            <button
              type="button"
              class="rounded-lg bg-primary px-4 py-2 text-sm text-white"
              onClick={() => openUrl(flow.verificationUrl)}
            >
              {t("profile.microsoftLoginLink")}
            </button>
            <p class="flex items-center gap-2 text-sm text-kelo-text-muted">
              <Spinner />
              {t("profile.microsoftLoginWaiting")}
            </p>
          </>
        ) : (
          <button
            type="button"
            data-generate-code
            disabled={linking}
            class="flex items-center gap-2 rounded-lg bg-primary px-4 py-2 text-sm text-white disabled:opacity-60"
            onClick={() => void useAccountLinkStore.getState().startLink()}
          >
            {linking ? <Spinner /> : null}
            {t("ui.accountGenerateCode")}
          </button>
        )}
        {error ? (
          <p data-link-error class="text-sm text-kelo-danger">
            {t("profile.microsoftLoginError")}: {error}
          </p>
        ) : null}
      </div>
    );

  return (
    <Dialog title={t("ui.account")} subtitle={t("ui.accountSubtitle")} maxWidth={520} onClose={onClose}>
      <div class="mt-4">{body}</div>
    </Dialog>
  );
}
