interface Segment<T extends string> {
  value: T;
  label: string;
}

interface SegmentedControlProps<T extends string> {
  segments: readonly Segment<T>[];
  value: T;
  onChange: (value: T) => void;
  label: string;
}

// A row of buttons of which one is chosen.
export function SegmentedControl<T extends string>({ segments, value, onChange, label }: SegmentedControlProps<T>) {
  return (
    <fieldset aria-label={label} class="inline-flex rounded-xl border border-kelo-border bg-kelo-muted p-1">
      {segments.map((segment) => (
        <button
          key={segment.value}
          type="button"
          aria-pressed={segment.value === value}
          data-segment={segment.value}
          onClick={() => onChange(segment.value)}
          class={`rounded-lg px-4 py-1.5 text-sm font-medium transition-colors ${
            segment.value === value ? "bg-primary text-[#fff]" : "text-kelo-text-muted hover:text-kelo-text"
          }`}
        >
          {segment.label}
        </button>
      ))}
    </fieldset>
  );
}
