// How the interface reaches a back end: named calls with a JSON object of arguments, and
// named events with a JSON payload.

export type EventHandler = (payload: unknown) => void;
export type Unsubscribe = () => Promise<void>;
export type ChannelHandler = (message: unknown) => void;

// One call's own message stream: its id goes into the call's arguments.
export interface Channel {
  id: number;
  close(): void;
}

export interface Transport {
  // Resolves with the command's JSON result; rejects with the command's message text.
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  // Resolves once the subscription stands, with the function that ends it.
  subscribe(event: string, handler: EventHandler): Promise<Unsubscribe>;
  openChannel(handler: ChannelHandler): Channel;
}

// The open channels of a transport, by id; a message for a closed id is dropped.
export class ChannelRegistry {
  private next = 1;
  private readonly open = new Map<number, ChannelHandler>();

  create(handler: ChannelHandler): Channel {
    const id = this.next++;
    this.open.set(id, handler);
    return { id, close: () => this.open.delete(id) };
  }

  deliver(id: number, message: unknown): void {
    this.open.get(id)?.(message);
  }
}

// The answer shape of a call, the same on both back ends.
export type CallAnswer = { ok: true; value: unknown } | { ok: false; error: string };

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

// The header that carries the other arguments of a call whose body is a file's bytes.
export const ARGUMENTS_HEADER = "Kelo-Arguments";

// The request of one call. Arguments with a file (a Blob) send the file's bytes as the whole
// body, read once into one buffer, and the other arguments as the percent-encoded JSON object
// of ARGUMENTS_HEADER; any other call sends its arguments as the JSON body.
export async function callRequest(args: Record<string, unknown>): Promise<RequestInit> {
  const fileKey = Object.keys(args).find((key) => args[key] instanceof Blob);
  if (fileKey === undefined) {
    return { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) };
  }
  const { [fileKey]: file, ...rest } = args;
  return {
    method: "POST",
    headers: {
      "Content-Type": "application/octet-stream",
      [ARGUMENTS_HEADER]: encodeURIComponent(JSON.stringify(rest)),
    },
    // A buffer: a Blob body is not sure to reach the handler of the shell's own scheme.
    body: new Uint8Array(await (file as Blob).arrayBuffer()),
  };
}

// Posts one command with its arguments to `url` and reads the answer.
export async function postCommand(
  fetchImpl: typeof fetch,
  url: string,
  command: string,
  args: Record<string, unknown>,
): Promise<unknown> {
  let response: Response;
  try {
    response = await fetchImpl(url, await callRequest(args));
  } catch (error) {
    throw `IPC ${command}: ${errorText(error)}`;
  }
  return readCallAnswer(command, response);
}

// Reads a call answer out of an HTTP response; anything else becomes a rejection text.
export async function readCallAnswer(command: string, response: Response): Promise<unknown> {
  let answer: unknown;
  try {
    answer = await response.json();
  } catch {
    throw `IPC ${command}: unreadable answer (HTTP ${response.status})`;
  }
  if (answer && typeof answer === "object" && "ok" in answer) {
    const a = answer as CallAnswer;
    if (a.ok === true) return a.value ?? null;
    if (a.ok === false) throw typeof a.error === "string" ? a.error : errorText(a.error);
  }
  throw `IPC ${command}: unreadable answer (HTTP ${response.status})`;
}
