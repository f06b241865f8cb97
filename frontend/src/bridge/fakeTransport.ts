// An in-memory back end for tests: answers from a table of handlers, records every call
// and lets the test send events.
import {
  type Channel,
  type ChannelHandler,
  ChannelRegistry,
  type EventHandler,
  type Transport,
  type Unsubscribe,
} from "./transport";

export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface FakeCall {
  command: string;
  args: Record<string, unknown>;
}

export class FakeTransport implements Transport {
  readonly calls: FakeCall[] = [];
  private readonly handlers = new Map<string, FakeHandler>();
  private readonly listeners = new Map<string, Set<EventHandler>>();
  private readonly channels = new ChannelRegistry();

  // A handler that throws rejects the call with the thrown text.
  on(command: string, handler: FakeHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  answer(command: string, value: unknown): this {
    return this.on(command, () => value);
  }

  fail(command: string, text: string): this {
    return this.on(command, () => {
      throw text;
    });
  }

  commands(): string[] {
    return this.calls.map((c) => c.command);
  }

  async call(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    const handler = this.handlers.get(command);
    if (!handler) throw `unknown command ${command}`;
    return await handler(args);
  }

  async subscribe(event: string, handler: EventHandler): Promise<Unsubscribe> {
    const set = this.listeners.get(event) ?? new Set<EventHandler>();
    this.listeners.set(event, set);
    set.add(handler);
    return async () => {
      set.delete(handler);
    };
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  openChannel(handler: ChannelHandler): Channel {
    return this.channels.create(handler);
  }

  // Sends a message to the channel whose id a call carried.
  sendToChannel(id: number, message: unknown): void {
    this.channels.deliver(id, message);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  }
}
