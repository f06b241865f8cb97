import { Combobox, ComboboxItem } from "./Combobox";

export interface SelectOption {
  value: string;
  label: string;
}

interface SelectProps {
  label: string;
  options: readonly SelectOption[];
  value: string | null;
  onChange: (value: string) => void;
  // Shown while nothing is chosen.
  placeholder?: string;
  // What the closed selector shows for a value outside the options.
  fallbackLabel?: string;
  // The list's height in lines before it scrolls.
  maxLines?: number;
  disabled?: boolean;
  name?: string;
}

// A list selector: the chosen option's label on a button, the options in a popover.
export function Select({
  label,
  options,
  value,
  onChange,
  placeholder = "",
  fallbackLabel,
  maxLines = 10,
  disabled,
  name,
}: SelectProps) {
  const chosen = options.find((o) => o.value === value);
  const shown = chosen ? chosen.label : value === null || value === "" ? placeholder : (fallbackLabel ?? value);
  return (
    <Combobox label={label} value={shown} disabled={disabled} rootProps={name ? { "data-select": name } : undefined}>
      {(close) => (
        <div role="listbox" aria-label={label} class="overflow-y-auto" style={{ maxHeight: `${maxLines * 2.25}rem` }}>
          {options.map((option) => (
            <ComboboxItem
              key={option.value}
              selected={option.value === value}
              onSelect={() => {
                onChange(option.value);
                close();
              }}
            >
              {option.label}
            </ComboboxItem>
          ))}
        </div>
      )}
    </Combobox>
  );
}
