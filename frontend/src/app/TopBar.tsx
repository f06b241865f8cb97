import type { ComponentChildren } from "preact";
import { CloseIcon } from "../components/icons";
import { useTranslation } from "../i18n";
import { closeWindow, minimizeWindow, toggleMaximizeWindow } from "../window/windowControls";
import { art } from "./art";
import type { View } from "./views";

interface TopBarProps {
  view: View;
  accountOpen: boolean;
  onToggleView: (view: View) => void;
  onToggleAccount: () => void;
  // The view and account buttons are out of reach (the first-run welcome is shown); the window
  // buttons still answer.
  viewsInert?: boolean;
}

const viewButtons: ReadonlyArray<{ view: View; label: string; icon: string }> = [
  { view: "screenshots", label: "ui.screenshots", icon: art.iconScreenshots },
  { view: "skins", label: "ui.skins", icon: art.iconSkins },
  { view: "content", label: "ui.discoverContent", icon: art.iconContent },
  { view: "settings", label: "settings.title", icon: art.iconSettings },
];

function BarButton(props: {
  label: string;
  pressed?: boolean;
  accent?: boolean;
  onClick: () => void;
  children: ComponentChildren;
  name: string;
}) {
  const pressed = props.pressed ?? false;
  const look = props.accent
    ? "bg-primary border-primary hover:bg-accent text-white"
    : pressed
      ? "border-primary bg-primary/20 text-white"
      : "kelo-glass hover:border-primary/70";
  return (
    <button
      type="button"
      data-topbar={props.name}
      title={props.label}
      aria-label={props.label}
      aria-pressed={props.pressed === undefined ? undefined : pressed}
      onClick={props.onClick}
      class={`flex h-[50px] w-[50px] items-center justify-center rounded-xl border transition-colors ${look}`}
    >
      {props.children}
    </button>
  );
}

const glyph = "h-5 w-5 stroke-current";

export function TopBar({ view, accountOpen, onToggleView, onToggleAccount, viewsInert = false }: TopBarProps) {
  const t = useTranslation();
  return (
    <>
      <div
        class="kelo-glass pointer-events-none fixed top-2 left-4 z-50 flex h-[50px] items-center gap-3 rounded-xl px-3"
        data-snow-ignore
      >
        <img src={art.logo} alt="" width={36} height={36} class="h-9 w-9" />
        <span class="font-heading text-lg font-bold tracking-wide">Kelo</span>
        <span class="h-6 w-[3px] rounded bg-primary" />
        <span class="font-heading text-sm font-semibold tracking-[0.2em] text-white/70 uppercase">Launcher</span>
      </div>
      <nav class="fixed top-2 right-4 z-50 flex items-center gap-2" data-snow-ignore>
        <div class="contents" inert={viewsInert}>
          {viewButtons.map((b) => (
            <BarButton
              key={b.view}
              name={b.view}
              label={t(b.label)}
              pressed={view === b.view}
              onClick={() => onToggleView(b.view)}
            >
              <img src={b.icon} alt="" class="h-7 w-7" />
            </BarButton>
          ))}
          <BarButton name="account" label={t("ui.account")} pressed={accountOpen} onClick={onToggleAccount}>
            <img src={art.iconAccount} alt="" class="h-7 w-7" />
          </BarButton>
        </div>
        <BarButton name="minimize" label={t("ui.minimize")} onClick={() => void minimizeWindow()}>
          <svg
            aria-hidden="true"
            viewBox="0 0 20 20"
            class={glyph}
            fill="none"
            stroke-width="2.2"
            stroke-linecap="round"
          >
            <path d="M4 10h12" />
          </svg>
        </BarButton>
        <BarButton name="maximize" label={t("ui.maximize")} onClick={() => void toggleMaximizeWindow()}>
          <svg aria-hidden="true" viewBox="0 0 20 20" class={glyph} fill="none" stroke-width="2">
            <rect x="4" y="4" width="12" height="12" rx="1.5" />
          </svg>
        </BarButton>
        <BarButton name="close" label={t("ui.close")} accent onClick={() => void closeWindow()}>
          <CloseIcon />
        </BarButton>
      </nav>
    </>
  );
}
