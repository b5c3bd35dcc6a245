import { errorText } from '../bridge/bridge';
import type { AppConfig } from './config';
import { loadWithRetry } from './load-with-retry';

// One run of the configuration bootstrap: wait for "backend-ready" (at most
// 15 s) while loading at once, allow one load at a time, and settle on the
// configuration or on one of the error screens.

export const READINESS_TIMEOUT_MS = 15_000;
export const CONFIG_SOURCE = 'app.config_bootstrap';

export type BootstrapErrorKind = 'load' | 'invalid' | 'restart';
export type BootstrapStatus =
  | { status: 'loading' }
  | { status: 'ready'; config: AppConfig }
  | { status: 'error'; kind: BootstrapErrorKind };

export interface BootstrapResult {
  config: AppConfig;
  requiresRestart?: boolean;
}

export interface BootstrapServices {
  getBootstrapConfig(): Promise<BootstrapResult>;
  listenBackendReady(handler: () => void): Promise<() => void>;
  restart(): Promise<void>;
  logConfigEvent(event: string): Promise<void>;
}

export function classifyBootstrapError(error: unknown, readinessSeen: boolean): 'invalid' | 'load' | 'defer' {
  if (errorText(error) === 'CONFIG_INVALID') return 'invalid';
  return readinessSeen ? 'load' : 'defer';
}

async function restartOr(services: BootstrapServices, failureLog: string): Promise<BootstrapStatus | null> {
  try {
    await services.restart();
    return null;
  } catch (error) {
    console.error(failureLog, error);
    return { status: 'error', kind: 'restart' };
  }
}

// Starts a run; `onStatus` hears every change. Returns the tear-down.
export function startBootstrapRun(services: BootstrapServices, onStatus: (status: BootstrapStatus) => void): () => void {
  let finished = false;
  let tornDown = false;
  let readinessSeen = false;
  let loading = false;
  let loadWanted = false;
  let unlisten: (() => void) | undefined;

  const active = () => !finished && !tornDown;
  const finish = () => {
    finished = true;
    clearTimeout(timer);
    unlisten?.();
  };
  const report = (status: BootstrapStatus) => {
    if (!tornDown) onStatus(status);
  };

  async function load(): Promise<void> {
    if (!active()) return;
    if (loading) {
      loadWanted = true;
      return;
    }
    loading = true;
    // A load sent before the native side was ready may fail for that reason
    // even when the answer arrives after "backend-ready": it waits, not fails.
    const readyAtStart = readinessSeen;
    report({ status: 'loading' });
    try {
      const result = await loadWithRetry(() => services.getBootstrapConfig());
      if (!active()) return;
      finish();
      if (result.requiresRestart) {
        console.log('[ConfigBootstrap] Config recovered after setup; restarting to complete runtime initialization');
        void services.logConfigEvent('late_recovery_requires_restart').catch(() => undefined);
        const failed = await restartOr(services, '[ConfigBootstrap] Config recovered but automatic restart failed:');
        if (failed) report(failed);
        return;
      }
      report({ status: 'ready', config: result.config });
    } catch (error) {
      if (!active()) return;
      const kind = classifyBootstrapError(error, readyAtStart);
      if (kind === 'defer') {
        console.log('[ConfigBootstrap] Backend is still starting; waiting for readiness');
        return;
      }
      console.error('[ConfigBootstrap] Failed to load config:', error);
      finish();
      report({ status: 'error', kind });
      void services.logConfigEvent('get_config_failed_no_default').catch(() => undefined);
    } finally {
      loading = false;
      if (loadWanted && active()) {
        loadWanted = false;
        void load();
      }
    }
  }

  const timer = setTimeout(() => {
    if (!active() || readinessSeen) return;
    console.warn('[ConfigBootstrap] Backend readiness timed out; performing final config load');
    readinessSeen = true;
    void load();
  }, READINESS_TIMEOUT_MS);

  services.listenBackendReady(() => {
    if (!active()) return;
    readinessSeen = true;
    clearTimeout(timer);
    void load();
  }).then(
    (remove) => {
      if (!active()) remove();
      else unlisten = remove;
    },
    (error: unknown) => console.error('[ConfigBootstrap] Failed to listen for backend readiness:', error),
  );


  void load();

  return () => {
    tornDown = true;
    clearTimeout(timer);
    unlisten?.();
  };
}

// The repair action of the "invalid" screen: repair, then restart the application.
export async function repairAndRestart(
  repair: () => Promise<unknown>,
  services: BootstrapServices,
): Promise<BootstrapStatus | null> {
  let result: unknown;
  try {
    result = await repair();
  } catch (error) {
    console.error('[ConfigBootstrap] Failed to repair config:', error);
    return { status: 'error', kind: 'invalid' };
  }
  console.log('[ConfigBootstrap] Config repair completed:', result);
  return restartOr(services, '[ConfigBootstrap] Config repaired but automatic restart failed:');
}
