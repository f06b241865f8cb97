import { useTranslation } from "../i18n";
import { CloseIcon } from "./icons";

interface CloseButtonProps {
  onClose: () => void;
  // The button's look.
  class: string;
  // The cross's size.
  iconClass?: string;
  [data: `data-${string}`]: boolean | undefined;
}

// The cross that closes a dialog, an overlay, a view or a notice, titled and labelled "Close".
export function CloseButton({ onClose, class: className, iconClass, ...data }: CloseButtonProps) {
  const t = useTranslation();
  return (
    <button
      {...data}
      type="button"
      class={className}
      title={t("ui.close")}
      aria-label={t("ui.close")}
      onClick={onClose}
    >
      <CloseIcon class={iconClass} />
    </button>
  );
}
