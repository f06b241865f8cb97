interface SliderProps {
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
  label: string;
  disabled?: boolean;
}

// A range slider; every move reports its value.
export function Slider({ value, min, max, step, onChange, label, disabled }: SliderProps) {
  const filled = max > min ? ((Math.min(Math.max(value, min), max) - min) / (max - min)) * 100 : 0;
  return (
    <input
      type="range"
      aria-label={label}
      min={min}
      max={max}
      step={step}
      value={value}
      disabled={disabled}
      onInput={(event) => onChange(Number((event.currentTarget as HTMLInputElement).value))}
      class="kelo-slider h-2 w-full cursor-pointer appearance-none rounded-full disabled:cursor-not-allowed disabled:opacity-50"
      style={{
        background: `linear-gradient(to right, #9f0c0c ${filled}%, var(--kelo-secondary) ${filled}%)`,
      }}
    />
  );
}
