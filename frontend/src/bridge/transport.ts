// How the interface reaches a back end: named calls with a JSON object of arguments, and
// named events with a JSON payload.

export type EventHandler = (payload: unknown) => void;
export type Unsubscribe = () => Promise<void>;

export interface Transport {
  // Resolves with the command's JSON result; rejects with the command's message text.
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  // Resolves once the subscription stands, with the function that ends it.
  subscribe(event: string, handler: EventHandler): Promise<Unsubscribe>;
}

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
