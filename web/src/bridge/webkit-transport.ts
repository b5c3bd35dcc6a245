import type { InvokeOptions, RawBody, Transport } from './transport';

// The global that the desktop's page script publishes before the page runs.
interface NativeBridge {
  invoke(command: string, args: unknown, options?: InvokeOptions): Promise<unknown>;
  listen(event: string, handler: (delivered: { payload: unknown }) => void): Promise<() => void>;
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

export function webkitTransport(bridge: NativeBridge): Transport {
  return {
    windowLabel: bridge.metadata.currentWindow.label,
    invoke: (command: string, args: Record<string, unknown> | RawBody, options?: InvokeOptions) =>
      bridge.invoke(command, args, options),
    subscribe: (event, deliver) => bridge.listen(event, (delivered) => deliver(delivered.payload)),
  };
}
