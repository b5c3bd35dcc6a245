import { setTransport } from '../../src/bridge/bridge';
import type { Transport } from '../../src/bridge/transport';

type Handler = (args: Record<string, unknown>) => unknown;

// A native side in memory: commands answer from a table (a thrown value is the
// failure), events are sent by the test, and every call is recorded.
export class FakeNative implements Transport {
  readonly windowLabel: string;
  readonly calls: { command: string; args: Record<string, unknown> }[] = [];
  private readonly commands = new Map<string, Handler>();
  private readonly subscribers = new Map<string, Set<(payload: unknown) => void>>();
  // A subscription stays pending until the test releases it, when set.
  holdSubscriptions = false;
  private readonly held: (() => void)[] = [];

  constructor(windowLabel = 'main') {
    this.windowLabel = windowLabel;
    setTransport(this);
  }

  on(command: string, handler: Handler): this {
    this.commands.set(command, handler);
    return this;
  }

  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  async invoke(command: string, args: unknown): Promise<unknown> {
    const plain = (args ?? {}) as Record<string, unknown>;
    this.calls.push({ command, args: plain });
    if (command === 'plugin:event|emit') {
      this.send(plain.event as string, plain.payload);
      return null;
    }
    const handler = this.commands.get(command);
    if (!handler) throw `command ${command} not found`;
    return handler(plain);
  }

  subscribe(event: string, deliver: (payload: unknown) => void): Promise<() => void> {
    let set = this.subscribers.get(event);
    if (!set) this.subscribers.set(event, (set = new Set()));
    const registered = set;
    const register = () => {
      registered.add(deliver);
      return () => {
        registered.delete(deliver);
      };
    };
    if (!this.holdSubscriptions) return Promise.resolve(register());
    return new Promise((resolve) => this.held.push(() => resolve(register())));
  }

  releaseSubscriptions(): void {
    for (const release of this.held.splice(0)) release();
  }

  send(event: string, payload?: unknown): void {
    for (const deliver of [...(this.subscribers.get(event) ?? [])]) deliver(payload);
  }

  listeners(event: string): number {
    return this.subscribers.get(event)?.size ?? 0;
  }
}

// Lets pending promise callbacks run.
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
