import { afterEach, describe, expect, it, vi } from 'vitest';
import { VolumeMonitor } from '../../src/windows/overlay/volume-monitor';
import { settle } from './fake-transport';

// Start and stop calls whose answers the test gives when it likes.
function commands() {
  const calls: string[] = [];
  const pending: { command: string; answer: () => void; refuse: () => void }[] = [];
  const call = (command: string) => () => {
    calls.push(command);
    return new Promise<null>((resolve, reject) => {
      pending.push({ command, answer: () => resolve(null), refuse: () => reject(new Error('refused')) });
    });
  };
  const next = async (outcome: 'answer' | 'refuse' = 'answer') => {
    const call = pending.shift();
    if (!call) throw new Error('no call is waiting');
    call[outcome]();
    await settle();
  };
  return { calls, next, monitor: new VolumeMonitor({ start: call('start'), stop: call('stop') }) };
}

describe('volume monitoring', () => {
  afterEach(() => vi.restoreAllMocks());

  it('a start answered after the recording ended is followed by a stop', async () => {
    const { calls, next, monitor } = commands();
    monitor.follow(true);
    monitor.follow(false);
    expect(calls).toEqual(['start']);
    await next();
    expect(calls).toEqual(['start', 'stop']);
  });

  it('starts again when recording resumes while a stop is under way, and never starts twice', async () => {
    const { calls, next, monitor } = commands();
    monitor.follow(true);
    monitor.follow(true);
    await next();
    monitor.follow(false);
    monitor.follow(true);
    expect(calls).toEqual(['start', 'stop']);
    await next();
    expect(calls).toEqual(['start', 'stop', 'start']);
  });

  it('a refused start is tried at the next recording, a refused stop at the next status', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { calls, next, monitor } = commands();
    monitor.follow(true);
    await next('refuse');
    monitor.follow(false);
    expect(calls).toEqual(['start']);
    monitor.follow(true);
    await next();
    monitor.follow(false);
    await next('refuse');
    monitor.follow(false);
    expect(calls).toEqual(['start', 'start', 'stop', 'stop']);
  });
});
