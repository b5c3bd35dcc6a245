import { useCallback, useEffect, useRef, useState } from 'react';
import { sendEvent } from '../analytics/analytics-client';
import { initUsageTracking, trackUserActive, trackUserUsed } from '../analytics/usage-tracking';
import { invoke } from '../bridge/bridge';
import { useBridgeEvent } from '../bridge/use-bridge-event';
import { getCurrentWindow } from '../bridge/window';
import { installChromeDimObserver } from './chrome-dim-observer';
import type { AppConfig, ConfigSetter } from './config';
import { ContactDialog, UpdateToast, WhatsNewDialog } from './dialogs';
import { LoadingScreen } from './LoadingScreen';
import { loadWithRetry } from './load-with-retry';
import { FRAME_PAGES, readNavigationRequest, type PageId } from './navigation';
import { Sidebar, type PendingUpdate, type UpdateStatus } from './Sidebar';
import { TitleBar } from './TitleBar';
import { recordUpdateCheck, shouldCheckForUpdate } from './update-check';

type AppStatus = 'loading' | 'onboarding' | 'ready';

const ONBOARDING_KEY = 'hasCompletedOnboarding';
const WHATS_NEW_KEY = 'hasSeenWhatsNew_v0.7.0';
const MOBILE_DISMISSED_KEY = 'orvane-mobile-download-dismissed-v4';
const STARTUP_UPDATE_DELAY_MS = 5_000;
const UPDATE_STATUS_RESET_MS = 3_000;

function readFlag(key: string): boolean {
  try {
    return localStorage.getItem(key) === 'true';
  } catch {
    return false;
  }
}

function writeFlag(key: string): void {
  try {
    localStorage.setItem(key, 'true');
  } catch {
    // A lost flag only shows its notice again.
  }
}

export function App({ config, setConfig }: { config: AppConfig; setConfig: ConfigSetter }) {
  const [currentPage, setCurrentPage] = useState<PageId>('home');
  const [appStatus, setAppStatus] = useState<AppStatus>('loading');
  const [, setAudioDevices] = useState<unknown[]>([]);
  const [settingsSection, setSettingsSection] = useState<string | null>(null);
  const [, setSettingsRefresh] = useState(0);
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  const [contactOpen, setContactOpen] = useState(false);
  const [, setLoginOpen] = useState(false);
  const [userMenuOpen, setUserMenuOpen] = useState(false);
  const [pendingUpdate, setPendingUpdate] = useState<PendingUpdate | null>(null);
  const [, setUpdateBadge] = useState(false);
  const [updateToast, setUpdateToast] = useState(false);
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus>('idle');
  const [mobileDismissed, setMobileDismissed] = useState(() => readFlag(MOBILE_DISMISSED_KEY));

  const currentPageRef = useRef(currentPage);
  currentPageRef.current = currentPage;
  const returnPageRef = useRef<PageId>('home');
  const configRef = useRef(config);
  configRef.current = config;
  const initializedRef = useRef(false);

  const loadDevices = useCallback(async () => {
    try {
      setAudioDevices(await invoke<unknown[]>('list_audio_devices'));
    } catch (error) {
      console.error('Failed to load audio devices:', error);
    }
  }, []);

  const completeInitialization = useCallback(async () => {
    if (initializedRef.current) return;
    initializedRef.current = true;
    console.log('[App] Completing initialization: loading devices');
    await loadDevices();
  }, [loadDevices]);

  const openSettings = useCallback((section?: string) => {
    if (currentPageRef.current !== 'settings') returnPageRef.current = currentPageRef.current;
    if (section) setSettingsSection(section);
    setCurrentPage('settings');
  }, []);

  const applyUpdateResult = useCallback((update: PendingUpdate | null) => {
    setPendingUpdate(update);
    setUpdateBadge(update !== null);
    setUpdateToast(update !== null);
  }, []);

  const automaticUpdateCheck = useCallback(
    async (onFocus: boolean) => {
      if (!shouldCheckForUpdate()) {
        if (onFocus) console.log('[App] Skipping update check (cooldown interval not elapsed)');
        return;
      }
      try {
        const update = await invoke<PendingUpdate | null>('check_for_update');
        if (update) {
          recordUpdateCheck('success', update.version);
          if (onFocus) console.log(`[App] New version ${update.version} available`);
        } else {
          recordUpdateCheck('no-update');
        }
        applyUpdateResult(update ?? null);
      } catch (error) {
        recordUpdateCheck('error');
        if (onFocus) console.error('[App] Update check failed:', error);
      }
    },
    [applyUpdateResult],
  );

  const manualUpdateCheck = useCallback(async () => {
    if (updateStatus === 'checking') return;
    setUpdateStatus('checking');
    let next: UpdateStatus;
    try {
      const update = await invoke<PendingUpdate | null>('check_for_update');
      if (update) {
        recordUpdateCheck('success', update.version);
        applyUpdateResult(update);
        setUserMenuOpen(false);
        next = 'idle';
      } else {
        recordUpdateCheck('no-update');
        applyUpdateResult(null);
        next = 'up-to-date';
      }
    } catch (error) {
      console.error('[App] Manual update check failed:', error);
      recordUpdateCheck('error');
      next = 'error';
    }
    setUpdateStatus(next);
    if (next !== 'idle') setTimeout(() => setUpdateStatus('idle'), UPDATE_STATUS_RESET_MS);
  }, [updateStatus, applyUpdateResult]);

  // Start of the window: once per window life.
  useEffect(() => {
    installChromeDimObserver();
    initUsageTracking();
    if (!readFlag(ONBOARDING_KEY)) {
      setAppStatus('onboarding');
      return undefined;
    }
    completeInitialization().then(
      () => setAppStatus('ready'),
      (error: unknown) => {
        console.error('[App] Failed to check model status:', error);
        setAppStatus('ready');
      },
    );
    const timer = setTimeout(() => void automaticUpdateCheck(false), STARTUP_UPDATE_DELAY_MS);
    return () => clearTimeout(timer);
    // Runs once; the callbacks it uses are stable.
  }, [completeInitialization, automaticUpdateCheck]);

  useEffect(() => {
    if (appStatus === 'ready' && readFlag(ONBOARDING_KEY) && !readFlag(WHATS_NEW_KEY)) setWhatsNewOpen(true);
  }, [appStatus]);

  useEffect(() => {
    if (currentPage === 'settings') {
      void loadDevices();
      setSettingsRefresh((value) => value + 1);
    } else {
      setSettingsSection(null);
    }
  }, [currentPage, loadDevices]);

  // Window focus: analytics and the automatic update check.
  useEffect(() => {
    let closed = false;
    let remove: (() => void) | undefined;
    getCurrentWindow()
      .onFocusChanged((focused) => {
        if (!focused || closed) return;
        console.log('[App] Window focused');
        void sendEvent('open_home');
        void automaticUpdateCheck(true);
      })
      .then((unlisten) => (closed ? unlisten() : (remove = unlisten)), () => undefined);
    return () => {
      closed = true;
      remove?.();
    };
  }, [automaticUpdateCheck]);

  useEffect(() => {
    const refresh = () => invoke('refresh_http_client').catch(() => undefined);
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key === ',') {
        event.preventDefault();
        if (currentPageRef.current !== 'settings') openSettings();
      }
    };
    const reloadConfig = async () => {
      try {
        setConfig(await loadWithRetry(() => invoke<AppConfig>('get_config')));
      } catch (error) {
        console.error('[App] Failed to reload config:', error);
        return;
      }
      if (readFlag(ONBOARDING_KEY)) await loadDevices();
      setSettingsRefresh((value) => value + 1);
    };
    const onReload = () => void reloadConfig();
    window.addEventListener('online', refresh);
    window.addEventListener('offline', refresh);
    window.addEventListener('keydown', onKey);
    window.addEventListener('reload-config', onReload);
    return () => {
      window.removeEventListener('online', refresh);
      window.removeEventListener('offline', refresh);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('reload-config', onReload);
    };
  }, [openSettings, setConfig, loadDevices]);

  const expireSession = useCallback(async () => {
    console.log('[Auth] Session expired, clearing auth state');
    await invoke('logout').catch(() => undefined);
    const { auth: _removed, ...rest } = configRef.current;
    setConfig(rest);
    try {
      await invoke('save_config', { config: rest, source: 'auth.expired_cleanup' });
    } catch (error) {
      console.error('[Auth] Failed to save config after auth expired cleanup:', error);
    }
    setLoginOpen(true);
  }, [setConfig]);

  const signOut = useCallback(async () => {
    await invoke('logout').catch(() => undefined);
    const { auth: _removed, ...rest } = configRef.current;
    setConfig(rest);
    try {
      await invoke('save_config', { config: rest, source: 'auth.logout_cleanup' });
    } catch (error) {
      console.error('[Auth] Failed to save config after logout cleanup:', error);
    }
    setCurrentPage('home');
  }, [setConfig]);

  useBridgeEvent('auth-expired', () => void expireSession());
  useBridgeEvent<unknown[]>('audio-devices-changed', (devices) => {
    console.log('[App] Device list changed:', devices);
    setAudioDevices(devices);
  });
  useBridgeEvent<string>('recording-status-changed', (status) => {
    if (status === 'idle') void loadDevices();
    if (status === 'recording') {
      invoke<string>('get_current_recording_mode').then(
        (mode) => {
          void trackUserActive();
          void trackUserUsed(mode);
        },
        () => {
          void trackUserActive();
          void trackUserUsed();
        },
      );
    }
  });
  useBridgeEvent('audio-device-auto-reverted', (payload) => {
    console.log('[App] Microphone disconnected; switched to auto-select:', payload);
    setConfig((previous) => ({ ...previous, audio_device: 'system' }));
  });
  useBridgeEvent('recording-error', (payload) => console.error('[App] Recording start failed:', payload));
  useBridgeEvent('audio-device-disconnected', () => console.warn('[App] Microphone disconnected'));
  useBridgeEvent('audio-device-changed', (payload) => console.log('[App] Audio device switched to:', payload || 'system'));
  useBridgeEvent('audio-device-fallback', (payload) => console.warn('[App] Audio device fell back to:', payload));
  useBridgeEvent('audio-stream-error', (payload) => console.error('[App] Audio stream error:', payload));
  useBridgeEvent('microphone-low-volume', (payload) => console.warn('[App] Microphone volume too low:', payload));
  useBridgeEvent('navigate-to-page', (payload) => {
    const request = readNavigationRequest(payload);
    if (!request) return;
    if (request.page === 'settings') openSettings(request.section);
    else setCurrentPage(request.page);
  });
  useBridgeEvent('open-login-modal', () => setLoginOpen(true));


  const navigate = (page: PageId) => {
    if (page === 'home' && currentPage === 'home') {
      window.dispatchEvent(new Event('orvane:scroll-main-top'));
      return;
    }
    setCurrentPage(page);
  };

  const dismissMobile = () => {
    writeFlag(MOBILE_DISMISSED_KEY);
    setMobileDismissed(true);
  };

  const closeWhatsNew = () => {
    writeFlag(WHATS_NEW_KEY);
    setWhatsNewOpen(false);
  };

  return (
    <div className="app-window" data-app-status={appStatus}>
      <TitleBar />
      {/* The onboarding flow loads here; until it is part of the build its placeholder stays. */}
      {appStatus !== 'ready' && <LoadingScreen />}
      {appStatus === 'ready' && (
        <div className="app-frame">
          <Sidebar
            currentPage={currentPage}
            onNavigate={navigate}
            config={config}
            mobileDismissed={mobileDismissed}
            onDismissMobile={dismissMobile}
            menuOpen={userMenuOpen}
            onMenuOpenChange={setUserMenuOpen}
            onOpenSettings={() => openSettings()}
            onOpenLogin={() => setLoginOpen(true)}
            onOpenContact={() => setContactOpen(true)}
            onSignOut={() => void signOut()}
            updateStatus={updateStatus}
            onCheckUpdate={() => void manualUpdateCheck()}
          />
          <main className="page-area">
            {FRAME_PAGES.map((page) => (
              <section key={page} className="page" data-page={page} hidden={page !== currentPage} />
            ))}
          </main>
          {currentPage === 'settings' && <section className="settings-layer" data-page="settings" data-section={settingsSection ?? undefined} />}
        </div>
      )}
      {appStatus === 'ready' && updateToast && pendingUpdate && (
        <UpdateToast
          version={pendingUpdate.version}
          onClose={() => setUpdateToast(false)}
          onGoToUpdate={() => {
            setUpdateToast(false);
            setUpdateBadge(false);
            setSettingsSection('about');
            setCurrentPage('settings');
          }}
        />
      )}
      {contactOpen && <ContactDialog onClose={() => setContactOpen(false)} />}
      {appStatus === 'ready' && whatsNewOpen && <WhatsNewDialog onClose={closeWhatsNew} />}
    </div>
  );
}
