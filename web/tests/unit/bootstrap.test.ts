import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  READINESS_TIMEOUT_MS,
  repairAndRestart,
  startBootstrapRun,
  type BootstrapServices,
  type BootstrapStatus,
} from '../../src/shell/bootstrap-run';

// A native side whose answers to get_bootstrap_config the test scripts, one per call.
function fakeServices(answers: (() => Promise<unknown>)[]) {
  let ready: (() => void) | undefined;
  const services = {
    getBootstrapConfig: vi.fn(() => {
      const answer = answers.shift();
      if (!answer) throw new Error('unexpected load');
      return answer();
    }),
    listenBackendReady: vi.fn(async (handler: () => void) => {
      ready = handler;
      return () => (ready = undefined);
    }),
    restart: vi.fn(async () => undefined),
    logConfigEvent: vi.fn(async () => undefined),
  };
  return { services: services as unknown as BootstrapServices & typeof services, fireReady: () => ready?.() };
}

const fail = (error: unknown) => () => Promise.reject(error);
const succeed = (value: unknown) => () => Promise.resolve(value);
const config = { theme: 'dark' };

describe('configuration bootstrap', () => {
  let statuses: BootstrapStatus[];
  const last = () => statuses[statuses.length - 1];

  beforeEach(() => {
    vi.useFakeTimers();
    statuses = [];
    for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('loads at once and becomes ready with the configuration', async () => {
    const { services } = fakeServices([succeed({ config })]);
    startBootstrapRun(services, (status) => statuses.push(status));
    await vi.runAllTimersAsync();
    expect(last()).toEqual({ status: 'ready', config });
  });

  it('defers while the native side starts, retrying once 500 ms later, then loads on backend-ready', async () => {
    const { services, fireReady } = fakeServices([fail('not ready'), fail('not ready'), succeed({ config })]);
    startBootstrapRun(services, (status) => statuses.push(status));
    await vi.advanceTimersByTimeAsync(499);
    expect(services.getBootstrapConfig).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(services.getBootstrapConfig).toHaveBeenCalledTimes(2);
    expect(last()).toEqual({ status: 'loading' });
    fireReady();
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ status: 'ready', config });
    expect(services.logConfigEvent).not.toHaveBeenCalled();
  });

  it('an invalid file shows the invalid screen at once, before readiness', async () => {
    const { services } = fakeServices([fail(new Error('CONFIG_INVALID')), fail('CONFIG_INVALID')]);
    startBootstrapRun(services, (status) => statuses.push(status));
    await vi.advanceTimersByTimeAsync(500);
    expect(last()).toEqual({ status: 'error', kind: 'invalid' });
    expect(services.logConfigEvent).toHaveBeenCalledWith('get_config_failed_no_default');
  });

  it('without readiness, the load after 15 s shows the load screen when it fails again', async () => {
    const { services } = fakeServices([fail('x'), fail('x'), fail('x'), fail('x')]);
    startBootstrapRun(services, (status) => statuses.push(status));
    await vi.advanceTimersByTimeAsync(READINESS_TIMEOUT_MS - 1);
    expect(last()).toEqual({ status: 'loading' });
    await vi.advanceTimersByTimeAsync(1 + 500);
    expect(last()).toEqual({ status: 'error', kind: 'load' });
    expect(services.getBootstrapConfig).toHaveBeenCalledTimes(4);
  });

  it('readiness during a running load leads to exactly one further load', async () => {
    let finishFirst: (value: unknown) => void = () => undefined;
    const first = () => new Promise((_resolve, reject) => (finishFirst = () => reject('not ready')));
    const { services, fireReady } = fakeServices([first, fail('not ready'), succeed({ config })]);
    startBootstrapRun(services, (status) => statuses.push(status));
    await vi.advanceTimersByTimeAsync(0);
    fireReady();
    fireReady();
    finishFirst(undefined);
    await vi.advanceTimersByTimeAsync(500);
    // Two attempts of the first load (with its retry), then the one wanted load.
    expect(services.getBootstrapConfig).toHaveBeenCalledTimes(3);
    expect(last()).toEqual({ status: 'ready', config });
  });

  it('a recovered configuration restarts the application; a failed restart shows the restart screen', async () => {
    const { services } = fakeServices([succeed({ config, requiresRestart: true })]);
    services.restart.mockRejectedValueOnce('restart refused');
    startBootstrapRun(services, (status) => statuses.push(status));
    await vi.runAllTimersAsync();
    expect(services.logConfigEvent).toHaveBeenCalledWith('late_recovery_requires_restart');
    expect(services.restart).toHaveBeenCalledTimes(1);
    expect(last()).toEqual({ status: 'error', kind: 'restart' });
  });

  it('results that arrive after the run was torn down are ignored', async () => {
    const { services } = fakeServices([() => new Promise((resolve) => setTimeout(() => resolve({ config }), 100))]);
    const tearDown = startBootstrapRun(services, (status) => statuses.push(status));
    tearDown();
    await vi.runAllTimersAsync();
    expect(statuses).toEqual([{ status: 'loading' }]);
  });

  it('repair restarts after success, and a failed repair returns to the invalid screen', async () => {
    const { services } = fakeServices([]);
    await expect(repairAndRestart(async () => ({ restored: 'backup' }), services)).resolves.toBeNull();
    expect(services.restart).toHaveBeenCalledTimes(1);
    await expect(repairAndRestart(() => Promise.reject('disk full'), services)).resolves.toEqual({
      status: 'error',
      kind: 'invalid',
    });
    services.restart.mockRejectedValueOnce('no');
    await expect(repairAndRestart(async () => null, services)).resolves.toEqual({ status: 'error', kind: 'restart' });
  });
});
