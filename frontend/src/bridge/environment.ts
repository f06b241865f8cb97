// Picks the back end the page talks to from where the page was loaded.
import { createShellTransport } from "./shellTransport";
import { createTestHostTransport } from "./testHostTransport";
import type { Transport } from "./transport";

declare const __KELO_API_BASE_URL__: string;
declare const __KELO_SKIN_IMAGES_URL__: string;

export interface Environment {
  transport: Transport;
  apiBaseUrl: string;
  skinImagesUrl: string;
}

export type EnvironmentKind = "shell" | "test-host";

export function environmentKind(location: Pick<Location, "protocol">): EnvironmentKind {
  return location.protocol === "http:" || location.protocol === "https:" ? "test-host" : "shell";
}

export function detectEnvironment(location: Location = window.location): Environment {
  if (environmentKind(location) === "test-host") {
    // Fixtures of the maker's service and the skin images are taken to be below the test host's origin.
    return {
      transport: createTestHostTransport(location.origin),
      apiBaseUrl: `${location.origin}/api`,
      skinImagesUrl: `${location.origin}/skin-images`,
    };
  }
  return {
    transport: createShellTransport(),
    apiBaseUrl: __KELO_API_BASE_URL__,
    skinImagesUrl: __KELO_SKIN_IMAGES_URL__,
  };
}
