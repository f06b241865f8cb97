import { Spinner } from "../../../components/Spinner";
import { useTranslation } from "../../../i18n";

interface InstallButtonProps {
  installed: boolean;
  installing: boolean;
  disabled: boolean;
  onInstall: () => void;
  size?: "small" | "large";
}

// "Installed" with a check mark, "Install", or a spinner while this project installs.
export function InstallButton({ installed, installing, disabled, onInstall, size = "small" }: InstallButtonProps) {
  const t = useTranslation();
  return (
    <button
      type="button"
      data-install
      disabled={disabled}
      onClick={(event) => {
        event.stopPropagation();
        onInstall();
      }}
      onKeyDown={(event) => event.stopPropagation()}
      class={`inline-flex items-center justify-center gap-1.5 rounded-lg font-semibold text-white transition-colors disabled:cursor-not-allowed disabled:opacity-50 ${
        size === "large" ? "px-5 py-2.5 text-sm" : "px-3 py-1.5 text-xs"
      } ${installed ? "bg-emerald-700" : "bg-primary hover:bg-accent"}`}
    >
      {installing ? <Spinner class="h-3.5! w-3.5!" /> : installed ? <span aria-hidden="true">✓</span> : null}
      {installed ? t("ui.installedState") : t("content.install")}
    </button>
  );
}
