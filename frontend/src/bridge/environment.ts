// Picks the back end the page talks to from where the page was loaded.
import { createShellTransport } from "./shellTransport";
import { createTestHostTransport } from "./testHostTransport";
import type { Transport } from "./transport";

declare const __KELO_API_BASE_URL__: string;

export interface Environment {
  transport: Transport;
  apiBaseUrl: string;
}

export type EnvironmentKind = "shell" | "test-host";

export function environmentKind(location: Pick<Location, "protocol">): EnvironmentKind {
  return location.protocol === "http:" || location.protocol === "https:" ? "test-host" : "shell";
}

export function detectEnvironment(location: Location = window.location): Environment {
  if (environmentKind(location) === "test-host") {
    // The test host serves fixtures of the maker's service below its own origin.
    return { transport: createTestHostTransport(location.origin), apiBaseUrl: `${location.origin}/api` };
  }
  return { transport: createShellTransport(), apiBaseUrl: __KELO_API_BASE_URL__ };
}
