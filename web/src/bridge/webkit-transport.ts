import { GrowingTexts } from './growing-texts';
import type { InvokeOptions, RawBody, Transport } from './transport';

// An event as the desktop's page script hands it on.
interface NativeDelivery {
  payload: unknown;
  grows?: string;
  kept?: number;
}

// The global that the desktop's page script publishes before the page runs.
export interface NativeBridge {
  invoke(command: string, args: unknown, options?: InvokeOptions): Promise<unknown>;
  listen(event: string, handler: (delivered: NativeDelivery) => void): Promise<() => void>;
  metadata: { currentWindow: { label: string } };
}

declare global {
  interface Window {
    __ORVANE__?: NativeBridge;
  }
}

export function nativeBridge(): NativeBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__ORVANE__;
}

// One native listener per event name, however many subscribers: a growing
// text is put together once per delivery, in the order the page got them.
export function webkitTransport(bridge: NativeBridge): Transport {
  const growing = new GrowingTexts();
  const subscribers = new Map<string, { deliver: Set<(payload: unknown) => void>; removal: Promise<() => void> }>();

  function handOn(event: string, delivered: NativeDelivery): void {
    const whole = growing.rebuild(event, delivered.payload, { grows: delivered.grows ?? '', kept: delivered.kept ?? -1 });
    if (!whole) return;
    for (const deliver of [...(subscribers.get(event)?.deliver ?? [])]) deliver(whole.payload);
  }

  return {
    windowLabel: bridge.metadata.currentWindow.label,
    invoke: (command: string, args: Record<string, unknown> | RawBody, options?: InvokeOptions) =>
      bridge.invoke(command, args, options),
    async subscribe(event, deliver) {
      let entry = subscribers.get(event);
      if (!entry) {
        entry = { deliver: new Set(), removal: bridge.listen(event, (delivered) => handOn(event, delivered)) };
        subscribers.set(event, entry);
      }
      const current = entry;
      current.deliver.add(deliver);
      await current.removal;
      return () => {
        current.deliver.delete(deliver);
        if (current.deliver.size > 0 || subscribers.get(event) !== current) return;
        subscribers.delete(event);
        void current.removal.then((remove) => remove());
      };
    },
  };
}
