import { CloseButton } from "../components/CloseButton";
import { useLauncherStore } from "../stores/launcherStore";

// The back end's text for a change or a list read that failed, shown as it came.
export function ErrorNotice() {
  const text = useLauncherStore((s) => s.lastError);
  const clear = useLauncherStore((s) => s.clearError);
  if (!text) return null;
  return (
    <div
      role="alert"
      class="kelo-panel kelo-floating fixed bottom-6 left-1/2 z-[70] flex max-w-xl -translate-x-1/2 items-start gap-3 rounded-xl border-destructive/60 px-4 py-3 text-sm text-kelo-text shadow-lg"
    >
      <span class="mt-0.5 h-2.5 w-2.5 shrink-0 rounded-full bg-destructive" />
      <span class="break-words">{text}</span>
      <CloseButton class="ml-2 text-kelo-text-muted hover:text-kelo-text" iconClass="h-4 w-4" onClose={clear} />
    </div>
  );
}
