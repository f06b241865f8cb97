// A turning ring while something loads.
export function Spinner({ size = 20, label }: { size?: number; label?: string }) {
  return (
    <span
      role="status"
      aria-label={label}
      class="inline-block animate-spin rounded-full border-2 border-current border-t-transparent"
      style={{ width: `${size}px`, height: `${size}px` }}
    />
  );
}
