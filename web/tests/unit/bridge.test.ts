import { describe, expect, it, vi } from 'vitest';
import { errorText, listen, once, subscribeWhileOpen } from '../../src/bridge/bridge';
import { FakeNative, settle } from './fake-transport';

describe('bridge events', () => {
  it('once runs its handler for the first delivery only and drops its registration before it runs', async () => {
    const native = new FakeNative();
    const seen: unknown[] = [];
    await once('partial-text', (event) => {
      seen.push(event.payload);
      // A delivery that arrives while the handler runs does not run it again.
      native.send('partial-text', 'nested');
    });
    native.send('partial-text', 1);
    native.send('partial-text', 2);
    expect(seen).toEqual([1]);
    expect(native.listeners('partial-text')).toBe(0);
  });

  it('once that fires before its subscription resolved still removes it', async () => {
    const native = new FakeNative();
    native.holdSubscriptions = true;
    const handler = vi.fn();
    const pending = once('partial-text', handler);
    native.releaseSubscriptions();
    await settle();
    native.send('partial-text', 'a');
    await pending;
    native.send('partial-text', 'b');
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it('no handler runs after its unlisten', async () => {
    const native = new FakeNative();
    const handler = vi.fn();
    const unlisten = await listen('partial-text', handler);
    native.send('partial-text', 1);
    unlisten();
    native.send('partial-text', 2);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0]?.[0]).toMatchObject({ event: 'partial-text', payload: 1 });
  });

  it('a subscription that completes after its owner closed is removed at once and never delivers', async () => {
    const native = new FakeNative();
    native.holdSubscriptions = true;
    let closed = false;
    const handler = vi.fn();
    subscribeWhileOpen('partial-text', handler, () => closed);
    closed = true;
    native.releaseSubscriptions();
    await settle();
    native.send('partial-text', 1);
    expect(handler).not.toHaveBeenCalled();
    expect(native.listeners('partial-text')).toBe(0);
  });

  it('an event without payload reaches handlers that read none', async () => {
    const native = new FakeNative();
    const handler = vi.fn();
    await listen('backend-ready', handler);
    native.send('backend-ready');
    expect(handler).toHaveBeenCalledWith({ event: 'backend-ready', id: expect.any(Number) as number, payload: undefined });
  });
});

describe('errorText', () => {
  it.each([
    ['CONFIG_INVALID', 'CONFIG_INVALID'],
    [new Error('CONFIG_INVALID'), 'CONFIG_INVALID'],
    [{ message: 'CONFIG_INVALID' }, 'CONFIG_INVALID'],
    [42, '42'],
  ])('%o counts as %s', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
