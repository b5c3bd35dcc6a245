import { describe, expect, it, vi } from 'vitest';
import { webkitTransport, type NativeBridge } from '../../src/bridge/webkit-transport';

// The desktop's page script as the native side drives it: one listener per
// event name, each delivery with the growing field's added text or whole text.
function fakeBridge() {
  const handlers = new Map<string, (delivered: { payload: unknown; grows?: string; kept?: number }) => void>();
  const bridge: NativeBridge = {
    invoke: () => Promise.resolve(null),
    listen: (event, handler) => {
      handlers.set(event, handler);
      return Promise.resolve(() => handlers.delete(event));
    },
    metadata: { currentWindow: { label: 'main' } },
  };
  // Sends `text` as the native side does: its payload's JSON text from where it stops matching the last one.
  let sent = '';
  const sendText = (text: string) => {
    const json = JSON.stringify({ type: 'assistant_delta', text });
    let shared = 0;
    while (shared < sent.length && shared < json.length && sent[shared] === json[shared]) shared += 1;
    handlers.get('chat-event')?.({ payload: shared > 0 ? json.slice(shared) : json, grows: 'text', kept: shared > 0 ? shared : -1 });
    sent = json;
  };
  return { bridge, handlers, sendText };
}

describe('a growing text from the desktop bridge', () => {
  it('every listener gets the whole text so far, also when a reply starts over or a tool call comes between', async () => {
    const { bridge, handlers, sendText } = fakeBridge();
    const transport = webkitTransport(bridge);
    const first: string[] = [];
    const second: string[] = [];
    const take = (into: string[]) => (payload: unknown) => {
      const event = payload as { type: string; text?: string };
      into.push(event.type === 'assistant_delta' ? (event.text ?? '') : `[${event.type}]`);
    };
    await transport.subscribe('chat-event', take(first));
    await transport.subscribe('chat-event', take(second));

    const texts = ['Hel', 'Hello, wor', 'Hello, world 😀 中文!', 'Let me look', 'Let me look it up.', 'Let', 'Let us'];
    for (const text of texts.slice(0, 3)) sendText(text);
    // A tool call between two model replies of one turn: not a growing event.
    handlers.get('chat-event')?.({ payload: { type: 'tool_call_start', tool: 'search' }, grows: '', kept: -1 });
    for (const text of texts.slice(3)) sendText(text);

    const expected = [...texts.slice(0, 3), '[tool_call_start]', ...texts.slice(3)];
    expect(first).toEqual(expected);
    expect(second).toEqual(expected);
  });

  it('a piece after more than the page holds is dropped and said, and the pieces after a whole text are taken', async () => {
    const { bridge, handlers } = fakeBridge();
    const transport = webkitTransport(bridge);
    const seen: unknown[] = [];
    await transport.subscribe('chat-event', (payload) => seen.push(payload));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const deliver = (delivered: { payload: unknown; grows: string; kept: number }) => handlers.get('chat-event')?.(delivered);
    deliver({ payload: 'lo"}', grows: 'text', kept: 3 });
    deliver({ payload: '{"type":"assistant_delta","text":"Hello"}', grows: 'text', kept: -1 });
    deliver({ payload: '!"}', grows: 'text', kept: 99 });
    deliver({ payload: ' there"}', grows: 'text', kept: 39 });
    expect(seen).toEqual([{ type: 'assistant_delta', text: 'Hello' }, { type: 'assistant_delta', text: 'Hello there' }]);
    expect(error).toHaveBeenCalledTimes(2);
    error.mockRestore();
  });

  it('the native listener goes with the last subscriber', async () => {
    const { bridge, handlers } = fakeBridge();
    const transport = webkitTransport(bridge);
    const one = await transport.subscribe('chat-event', () => {});
    const two = await transport.subscribe('chat-event', () => {});
    one();
    expect(handlers.has('chat-event')).toBe(true);
    two();
    await Promise.resolve();
    expect(handlers.has('chat-event')).toBe(false);
  });
});
