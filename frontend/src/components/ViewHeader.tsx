import { useTranslation } from "../i18n";

// A view's title panel; both texts are translation keys.
export function ViewHeader({ title, subtitle }: { title: string; subtitle: string }) {
  const t = useTranslation();
  return (
    <header class="kelo-panel rounded-2xl px-6 py-5">
      <h1 class="font-heading text-2xl font-bold tracking-wide text-kelo-text">{t(title)}</h1>
      <p class="mt-1 text-sm text-kelo-text-muted">{t(subtitle)}</p>
    </header>
  );
}
