// The top bar and the error notice with the real style sheet, for the computed-colour check.
import { render } from "preact";
import { TopBar } from "../../src/app/TopBar";
import { ErrorNotice } from "../../src/app/ErrorNotice";
import { useLauncherStore } from "../../src/stores/launcherStore";
import "../../src/styles/index.css";

// Colours are read at once, without waiting for transitions.
document.documentElement.classList.add("reduce-motion");
useLauncherStore.setState({ lastError: "No se pudo guardar: disco lleno" });

render(
  <>
    <TopBar view="settings" accountOpen={false} onToggleView={() => {}} onToggleAccount={() => {}} />
    <ErrorNotice />
  </>,
  document.getElementById("root")!,
);
document.body.dataset.ready = "true";
