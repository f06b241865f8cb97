import { render } from "preact";
import { App } from "./app/App";
import { preloadBackground } from "./app/Background";
import { markMissingBackdropBlur } from "./app/backdrop";
import { connectTransport } from "./bridge";
import { detectEnvironment } from "./bridge/environment";
import { setApiBaseUrl, setSkinImagesUrl } from "./config";
import { installClockHook } from "./seasonal/clock";
import "./styles/index.css";

// Stages of the start-up, read by the start-up benchmark.
performance.mark("kelo-script-run");

preloadBackground();
const environment = detectEnvironment();
connectTransport(environment.transport);
setApiBaseUrl(environment.apiBaseUrl);
setSkinImagesUrl(environment.skinImagesUrl);
installClockHook();
markMissingBackdropBlur();

render(<App />, document.getElementById("root")!);
performance.mark("kelo-first-render");
