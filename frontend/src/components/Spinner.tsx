// A small turning ring in the current text colour.
export function Spinner({ class: extra = "" }: { class?: string }) {
  return (
    <span
      aria-hidden="true"
      class={`inline-block h-4 w-4 animate-spin rounded-full border-2 border-current border-t-transparent ${extra}`}
    />
  );
}
