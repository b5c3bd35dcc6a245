import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, listen } from '../bridge/bridge';
import { t } from '../i18n/translate';
import { isMacPlatform } from '../platform/platform';
import {
  CONFIG_SOURCE,
  repairAndRestart,
  startBootstrapRun,
  type BootstrapServices,
  type BootstrapStatus,
} from './bootstrap-run';
import { ConfiguredApp } from './ConfiguredApp';
import { LoadingScreen } from './LoadingScreen';
import { TitleBar } from './TitleBar';
import './shell.css';

const services: BootstrapServices = {
  getBootstrapConfig: () => invoke('get_bootstrap_config'),
  listenBackendReady: (handler) => listen('backend-ready', handler),
  restart: () => invoke('plugin:process|restart').then(() => undefined),
  logConfigEvent: (event) =>
    invoke('log_frontend_config_event', { source: CONFIG_SOURCE, event }).then(() => undefined),
};

const SCREENS = {
  load: { message: 'common.configLoadFailed', description: 'common.configLoadFailedDescription' },
  invalid: { message: 'common.configInvalid', description: 'common.configInvalidDescription' },
  restart: { message: 'common.configRestartRequired', description: 'common.configRestartRequiredDescription' },
} as const;

// The main window's first component: waits for the native side, loads the
// configuration and mounts the application with it.
export function ConfigBootstrap() {
  const [status, setStatus] = useState<BootstrapStatus>({ status: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const [repairing, setRepairing] = useState(false);
  const repairingRef = useRef(false);

  useEffect(() => startBootstrapRun(services, setStatus), [attempt]);

  const repair = useCallback(async () => {
    if (repairingRef.current) return;
    repairingRef.current = true;
    setRepairing(true);
    try {
      const outcome = await repairAndRestart(() => invoke('repair_config'), services);
      if (outcome) setStatus(outcome);
    } finally {
      repairingRef.current = false;
      setRepairing(false);
    }
  }, []);

  if (status.status === 'ready') return <ConfiguredApp initialConfig={status.config} />;

  const screen = status.status === 'error' ? SCREENS[status.kind] : null;
  const kind = status.status === 'error' ? status.kind : null;
  // Every desktop but the Mac draws its own title bar (the windows have no system frame).
  const windows = !isMacPlatform();
  return (
    <div className={windows ? 'config-bootstrap config-bootstrap-windows' : 'config-bootstrap'}>
      {windows && <TitleBar />}
      <LoadingScreen
        errorMessage={screen ? t(screen.message) : undefined}
        errorDescription={screen ? t(screen.description) : undefined}
        onRetry={kind === 'load' ? () => setAttempt((value) => value + 1) : undefined}
        onRepair={kind === 'invalid' ? () => void repair() : undefined}
        isRepairing={repairing}
      />
    </div>
  );
}
