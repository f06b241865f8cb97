// The rows the settings tabs are made of.
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";
import { Switch } from "../../../components/Switch";
import { useTranslation } from "../../../i18n";

export function SettingsGroup({ children }: { children?: ComponentChildren }) {
  return <div class="kelo-panel flex flex-col divide-y divide-kelo-border rounded-2xl px-5 py-1">{children}</div>;
}

interface SwitchRowProps {
  title: string;
  description: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  setting: string;
}

// A title, its description and a switch labelled by the title.
export function SwitchRow({ title, description, checked, onChange, setting }: SwitchRowProps) {
  const t = useTranslation();
  return (
    <div class="flex items-center justify-between gap-4 py-4" data-setting={setting}>
      <div class="min-w-0">
        <div class="text-sm font-semibold text-kelo-text">{t(title)}</div>
        <div class="mt-0.5 text-xs text-kelo-text-muted">{t(description)}</div>
      </div>
      <Switch label={t(title)} checked={checked} onChange={onChange} />
    </div>
  );
}

interface TextRowProps {
  label: string;
  description?: string;
  placeholder: string;
  value: string;
  onInput: (value: string) => void;
  setting: string;
  disabled?: boolean;
  children?: ComponentChildren;
}

// A labelled text field that reports every change.
export function TextRow({
  label,
  description,
  placeholder,
  value,
  onInput,
  setting,
  disabled,
  children,
}: TextRowProps) {
  return (
    <label class="flex flex-col gap-1.5 py-4" data-setting={setting}>
      <span class="text-sm font-semibold text-kelo-text">{label}</span>
      <input
        type="text"
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        onInput={(event) => onInput((event.currentTarget as HTMLInputElement).value)}
        class="rounded-lg border border-kelo-border bg-kelo-muted px-3 py-2 text-sm text-kelo-text outline-none focus:border-primary disabled:opacity-50"
      />
      {description ? <span class="text-xs text-kelo-text-muted">{description}</span> : null}
      {children}
    </label>
  );
}

interface NumberRowProps {
  label: string;
  placeholder: string;
  value: number;
  // Called when the field is left or Enter is pressed with a changed text; answers false when
  // the text is no value, and the field shows the stored value again.
  onCommit: (text: string) => boolean;
  setting: string;
  disabled?: boolean;
}

// A labelled number field that keeps what is typed and hands it on only once it is finished,
// so that a half-typed number is never written and put back into the field.
export function NumberRow({ label, placeholder, value, onCommit, setting, disabled }: NumberRowProps) {
  const stored = String(value);
  const [draft, setDraft] = useState(stored);
  useEffect(() => setDraft(stored), [stored]);
  const commit = (field: HTMLInputElement) => {
    const text = field.value;
    if (text === stored) return;
    if (!onCommit(text)) {
      field.value = stored;
      setDraft(stored);
    }
  };
  return (
    <label class="flex flex-col gap-1.5 py-4" data-setting={setting}>
      <span class="text-sm font-semibold text-kelo-text">{label}</span>
      <input
        type="number"
        inputMode="numeric"
        min={1}
        step={1}
        value={draft}
        placeholder={placeholder}
        disabled={disabled}
        onInput={(event) => setDraft((event.currentTarget as HTMLInputElement).value)}
        onBlur={(event) => commit(event.currentTarget as HTMLInputElement)}
        onKeyDown={(event) => {
          if (event.key === "Enter") commit(event.currentTarget as HTMLInputElement);
        }}
        class="rounded-lg border border-kelo-border bg-kelo-muted px-3 py-2 text-sm text-kelo-text outline-none focus:border-primary disabled:opacity-50"
      />
    </label>
  );
}

export const buttonClass =
  "rounded-lg border border-kelo-border bg-kelo-secondary px-3 py-2 text-sm font-medium text-kelo-text hover:border-primary disabled:cursor-not-allowed disabled:opacity-50";
