// The command bridge: every call of the interface to the back end goes through here.
import { errorText, type EventHandler, type Transport, type Unsubscribe } from "./transport";

export type { Transport, EventHandler, Unsubscribe } from "./transport";
export { errorText } from "./transport";

let current: Transport | null = null;

export function connectTransport(transport: Transport): void {
  current = transport;
}

function transport(): Transport {
  if (!current) throw "IPC: no back end connected";
  return current;
}

export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await transport().call(command, args)) as T;
  } catch (error) {
    throw errorText(error);
  }
}

export function logCommandError(command: string, error: unknown): void {
  console.error(`[Kelo State] Error in "${command}":`, errorText(error));
}

export async function invokeOrDefault<T>(command: string, args: Record<string, unknown>, fallback: T): Promise<T>;
export async function invokeOrDefault<T>(command: string, args?: Record<string, unknown>): Promise<T | undefined>;
export async function invokeOrDefault<T>(
  command: string,
  args: Record<string, unknown> = {},
  fallback?: T,
): Promise<T | undefined> {
  try {
    return await invoke<T>(command, args);
  } catch (error) {
    logCommandError(command, error);
    return fallback;
  }
}

export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unsubscribe> {
  return transport().subscribe(event, handler as EventHandler);
}
