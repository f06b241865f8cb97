// The top bar and the error notice with the real style sheet, for the computed-colour check;
// with `?update`, the overlay of a running update as well.
import { render } from "preact";
import { TopBar } from "../../src/app/TopBar";
import { ErrorNotice } from "../../src/app/ErrorNotice";
import { UpdateOverlay } from "../../src/update/UpdateOverlay";
import { useUpdateStore } from "../../src/update/updateStore";
import { useLauncherStore } from "../../src/stores/launcherStore";
import "../../src/styles/index.css";

// Colours are read at once, without waiting for transitions.
document.documentElement.classList.add("reduce-motion");
useLauncherStore.setState({ lastError: "No se pudo guardar: disco lleno" });

if (new URLSearchParams(location.search).has("update"))
  useUpdateStore.setState({ update: { phase: "downloading", version: "2.0.0", progress: 40 } });

render(
  <>
    <TopBar view="settings" accountOpen={false} onToggleView={() => {}} onToggleAccount={() => {}} />
    <ErrorNotice />
    <UpdateOverlay />
  </>,
  document.getElementById("root")!,
);
document.body.dataset.ready = "true";
