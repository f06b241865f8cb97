// Picks the back end the page talks to from where the page was loaded, and where the outside
// services are: the shell hands the page its own addresses before the page's scripts run
// (`window.__KELO_SERVICES__`), so the page asks the hosts the back end and the updater ask.
import { createShellTransport } from "./shellTransport";
import { createTestHostTransport } from "./testHostTransport";
import type { Transport } from "./transport";

export interface ServiceAddresses {
  api: string;
  skinImages: string;
}

declare global {
  interface Window {
    __KELO_SERVICES__?: ServiceAddresses;
  }
}

export interface Environment {
  transport: Transport;
  apiBaseUrl: string;
  skinImagesUrl: string;
}

export type EnvironmentKind = "shell" | "test-host";

export function environmentKind(location: Pick<Location, "protocol">): EnvironmentKind {
  return location.protocol === "http:" || location.protocol === "https:" ? "test-host" : "shell";
}

export function detectEnvironment(
  location: Location = window.location,
  services: ServiceAddresses | undefined = window.__KELO_SERVICES__,
): Environment {
  if (environmentKind(location) === "test-host") {
    // Fixtures of the maker's service and the skin images are taken to be below the test host's origin.
    return {
      transport: createTestHostTransport(location.origin),
      apiBaseUrl: `${location.origin}/api`,
      skinImagesUrl: `${location.origin}/skin-images`,
    };
  }
  // Without the shell's addresses nothing outside is asked: the service counts as unavailable.
  return {
    transport: createShellTransport(),
    apiBaseUrl: services?.api ?? "",
    skinImagesUrl: services?.skinImages ?? "",
  };
}
