// Line icons in the current text colour.
export function PlusIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" class="h-4 w-4 stroke-current" fill="none" stroke-width="2.2">
      <path d="M10 4v12M4 10h12" stroke-linecap="round" />
    </svg>
  );
}

export function TrashIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" class="h-4 w-4 stroke-current" fill="none" stroke-width="1.8">
      <path d="M4 6h12M8 6V4h4v2M6 6l1 10h6l1-10" stroke-linejoin="round" stroke-linecap="round" />
    </svg>
  );
}

export function FolderIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" class="h-4 w-4 stroke-current" fill="none" stroke-width="1.8">
      <path d="M3 6a1 1 0 0 1 1-1h4l2 2h6a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z" stroke-linejoin="round" />
    </svg>
  );
}

export function PlayIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" class="h-5 w-5 fill-current">
      <path d="M6 4.5v11l9-5.5z" />
    </svg>
  );
}

export function DownloadIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" class="h-5 w-5 stroke-current" fill="none" stroke-width="2">
      <path d="M10 3v10m-4-4 4 4 4-4M4 16h12" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}

export function ImportIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" class="h-6 w-6 stroke-current" fill="none" stroke-width="1.8">
      <path d="M4 13v3h12v-3M10 3v9m-3.5-3.5L10 12l3.5-3.5" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}

// A cross; sized by the given class.
export function CloseIcon({ class: className = "h-5 w-5" }: { class?: string }) {
  return (
    <svg
      aria-hidden="true"
      viewBox="0 0 20 20"
      class={`${className} stroke-current`}
      fill="none"
      stroke-width="2.2"
      stroke-linecap="round"
    >
      <path d="M5 5l10 10M15 5L5 15" />
    </svg>
  );
}
