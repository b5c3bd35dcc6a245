import type { InvokeOptions, RawBody, Transport } from './transport';

// The browser-test transport: the page's own origin (a loopback test host)
// answers calls at /__orvane/invoke and streams events as server-sent events
// from /__orvane/events. The window label comes from the page's file name.
const PAGE_WINDOWS: Record<string, string> = {
  'overlay.html': 'overlay',
  'tray-menu.html': 'tray-menu',
  'notification.html': 'notification',
  'agent-log.html': 'agent-log',
};

export function windowLabelForPath(pathname: string): string {
  const file = pathname.split('/').pop() ?? '';
  return PAGE_WINDOWS[file] ?? 'main';
}

interface WireReply {
  ok: boolean;
  value: unknown;
}

function isRawBody(args: unknown): args is RawBody {
  return args instanceof ArrayBuffer || ArrayBuffer.isView(args);
}

export function loopbackTransport(windowLabel: string): Transport {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  let opened: Promise<void> | undefined;

  // One event stream per page; a subscription counts once the stream is open,
  // so that nothing sent after listen() resolves can be missed.
  function connect(): Promise<void> {
    opened ??= new Promise((resolve) => {
      const source = new EventSource(`/__orvane/events?window=${encodeURIComponent(windowLabel)}`);
      source.onopen = () => resolve();
      source.onmessage = (message: MessageEvent<string>) => {
        const { event, payload } = JSON.parse(message.data) as { event: string; payload: unknown };
        for (const deliver of [...(handlers.get(event) ?? [])]) deliver(payload);
      };
    });
    return opened;
  }

  return {
    windowLabel,
    async invoke(command: string, args: Record<string, unknown> | RawBody, options?: InvokeOptions) {
      const raw = isRawBody(args);
      const query = `window=${encodeURIComponent(windowLabel)}&cmd=${encodeURIComponent(command)}`;
      const response = await fetch(`/__orvane/invoke?${query}`, {
        method: 'POST',
        headers: { ...(options?.headers ?? {}), 'content-type': raw ? 'application/octet-stream' : 'application/json' },
        body: raw ? (args as BodyInit) : JSON.stringify(args),
      });
      const reply = (await response.json()) as WireReply;
      if (!reply.ok) throw reply.value;
      return reply.value;
    },
    async subscribe(event, deliver) {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(deliver);
      await connect();
      return () => {
        set.delete(deliver);
      };
    },
  };
}
