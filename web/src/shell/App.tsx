import { useCallback, useEffect, useRef, useState } from 'react';
import { sendEvent } from '../analytics/analytics-client';
import { initUsageTracking, trackUserActive, trackUserUsed } from '../analytics/usage-tracking';
import { invoke } from '../bridge/bridge';
import { useBridgeEvent } from '../bridge/use-bridge-event';
import { getCurrentWindow } from '../bridge/window';
import { installChromeDimObserver } from './chrome-dim-observer';
import type { AudioDevice, SettingsSection, SignInResult } from '../pages/page-props';
import { RegisteredPage, SidebarFavourites, SignInDialog, type ShellServices } from '../pages/registry';
import type { AppConfig, ConfigSetter } from './config';
import { rememberReadConfig } from './config-save';
import { ContactDialog, UpdateToast, WhatsNewDialog } from './dialogs';
import { LoadingScreen } from './LoadingScreen';
import { OnboardingFlow, type OnboardingResult } from '../onboarding/OnboardingFlow';
import { resendPendingRole } from '../onboarding/role';
import { loadWithRetry } from './load-with-retry';
import { isTextField } from './text-field';
import { FRAME_PAGES, isShownPage, readNavigationRequest, type PageId } from './navigation';
import { keepInSession, keptInSession } from './session-keep';
import { Sidebar } from './Sidebar';
import { TitleBar } from './TitleBar';
import { useMemoryMirrors } from './use-memory-mirrors';
import { useSaveConfig } from './use-save-config';
import { useUpdates } from './use-updates';

type AppStatus = 'loading' | 'onboarding' | 'ready';

const ONBOARDING_KEY = 'hasCompletedOnboarding';
const WHATS_NEW_KEY = 'hasSeenWhatsNew_v0.7.0';
const MOBILE_DISMISSED_KEY = 'orvane-mobile-download-dismissed-v4';
const SHOWN_PAGE_KEY = 'orvane-shown-page';
const STARTUP_UPDATE_DELAY_MS = 5_000;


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
  // A page that loads again (its web process ended) comes back on the page it showed.
  const [currentPage, setCurrentPage] = useState<PageId>(() => (keptInSession(SHOWN_PAGE_KEY, isShownPage) as PageId | null) ?? 'home');
  useEffect(() => keepInSession(SHOWN_PAGE_KEY, currentPage), [currentPage]);
  // A profile that has not been through onboarding shows the flow from the first render.
  const [appStatus, setAppStatus] = useState<AppStatus>(() => (readFlag(ONBOARDING_KEY) ? 'loading' : 'onboarding'));
  const [audioDevices, setAudioDevices] = useState<AudioDevice[]>([]);
  const [settingsSection, setSettingsSection] = useState<SettingsSection | null>(null);
  const [settingsRefresh, setSettingsRefresh] = useState(0);
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  const [contactOpen, setContactOpen] = useState(false);
  const [loginOpen, setLoginOpen] = useState(false);
  const [userMenuOpen, setUserMenuOpen] = useState(false);
  // Mirrors of the memory center's position, for the sidebar favourites.
  const [mobileDismissed, setMobileDismissed] = useState(() => readFlag(MOBILE_DISMISSED_KEY));

  const currentPageRef = useRef(currentPage);
  currentPageRef.current = currentPage;
  const returnPageRef = useRef<PageId>('home');
  const configRef = useRef(config);
  configRef.current = config;
  const initializedRef = useRef(false);
  const { saveConfig, savedMessage } = useSaveConfig(() => configRef.current);
  const updates = useUpdates();
  const memory = useMemoryMirrors(currentPage, setCurrentPage);
  const { navigateMemory } = memory;
  const { checkAutomatically } = updates;

  const loadDevices = useCallback(async () => {
    try {
      setAudioDevices(await invoke('list_audio_devices'));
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

  const openSettings = useCallback((section?: SettingsSection) => {
    if (currentPageRef.current !== 'settings') returnPageRef.current = currentPageRef.current;
    if (section) setSettingsSection(section);
    setCurrentPage('settings');
  }, []);

  // Start of the window: once per window life.
  useEffect(() => {
    installChromeDimObserver();
    initUsageTracking();
    void resendPendingRole();
    if (!readFlag(ONBOARDING_KEY)) return undefined;
    completeInitialization().then(
      () => setAppStatus('ready'),
      (error: unknown) => {
        console.error('[App] Failed to check model status:', error);
        setAppStatus('ready');
      },
    );
    const timer = setTimeout(() => void checkAutomatically(false), STARTUP_UPDATE_DELAY_MS);
    return () => clearTimeout(timer);
    // Runs once; the callbacks it uses are stable.
  }, [completeInitialization, checkAutomatically]);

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
        void checkAutomatically(true);
      })
      .then((unlisten) => (closed ? unlisten() : (remove = unlisten)), () => undefined);
    return () => {
      closed = true;
      remove?.();
    };
  }, [checkAutomatically]);

  useEffect(() => {
    const refresh = () => {
      invoke('refresh_http_client').catch(() => undefined);
    };
    const onKey = (event: KeyboardEvent) => {
      // Select-all belongs to text: elsewhere it would select every label and button of the window.
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a' && !isTextField(event.target)) {
        event.preventDefault();
        return;
      }
      if ((event.ctrlKey || event.metaKey) && event.key === ',') {
        event.preventDefault();
        if (currentPageRef.current !== 'settings') openSettings();
      }
    };
    const reloadConfig = async () => {
      try {
        setConfig(rememberReadConfig(await loadWithRetry(() => invoke('get_config'))));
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

  // Sign-out and session expiry: forget the user, drop the auth section and store that.
  const forgetUser = useCallback(
    async (source: string, failureLog: string) => {
      await invoke('logout').catch(() => undefined);
      const { auth: _removed, ...rest } = configRef.current;
      setConfig(rest);
      await saveConfig(rest, source).catch((error: unknown) => console.error(failureLog, error));
    },
    [setConfig, saveConfig],
  );

  const expireSession = useCallback(async () => {
    console.log('[Auth] Session expired, clearing auth state');
    await forgetUser('auth.expired_cleanup', '[Auth] Failed to save config after auth expired cleanup:');
    setLoginOpen(true);
  }, [forgetUser]);

  const signOut = useCallback(async () => {
    await forgetUser('auth.logout_cleanup', '[Auth] Failed to save config after logout cleanup:');
    setCurrentPage('home');
  }, [forgetUser]);

  // The native sign-in has stored the session; the configuration in memory learns the user.
  const applySignIn = useCallback(
    ({ user }: SignInResult) => {
      const profile = {
        id: user.id,
        displayName: user.displayName ?? user.display_name ?? '',
        avatarUrl: user.avatarUrl ?? user.avatar_url ?? '',
      };
      setConfig((previous) => ({ ...previous, auth: { ...previous.auth, user: profile } }));
      void resendPendingRole();
    },
    [setConfig],
  );
  const completeSignIn = useCallback(
    (result: SignInResult) => {
      applySignIn(result);
      setLoginOpen(false);
    },
    [applySignIn],
  );

  useBridgeEvent('auth-expired', () => void expireSession());
  useBridgeEvent('audio-devices-changed', (devices) => {
    console.log('[App] Device list changed:', devices);
    setAudioDevices(devices);
  });
  useBridgeEvent('recording-status-changed', (status) => {
    if (status === 'idle') void loadDevices();
    if (status === 'recording') {
      invoke('get_current_recording_mode').then(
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



  const shell: ShellServices = {
    config,
    setConfig,
    saveConfig,
    currentPage,
    showPage: setCurrentPage,
    openSettings,
    exitSettings: () => setCurrentPage(returnPageRef.current),
    navigateMemory,
    openLogin: () => setLoginOpen(true),
    expireSession: () => void expireSession(),
    openLibraryDir: () => {
      invoke('open_memory_dir', { target: 'root' }).catch((error: unknown) =>
        console.error('[LibraryPage] failed to open memory directory:', error),
      );
    },
    audioDevices,
    refreshDevices: () => void loadDevices(),
    settingsRefresh,
    settingsSection,
    updateBadge: updates.badge,
    pendingUpdate: updates.pendingUpdate,
    dismissUpdateBadge: updates.dismiss,
    clearUpdate: updates.clear,
  };

  // The window shows the application from here on; a user who chose their own model services starts on the model page.
  const finishOnboarding = (result?: OnboardingResult) => {
    if (result === 'model') setCurrentPage('model');
    void completeInitialization().finally(() => setAppStatus('ready'));
  };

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
      {appStatus === 'loading' && <LoadingScreen />}
      {appStatus === 'onboarding' && <OnboardingFlow onComplete={finishOnboarding} onSignIn={applySignIn} />}
      {appStatus === 'ready' && (
        <div className="app-frame">
          <Sidebar
            currentPage={currentPage}
            favourites={
              <SidebarFavourites
                currentPage={currentPage}
                activeView={memory.view}
                activeItemId={memory.itemId}
                onNavigate={navigateMemory}
                onNavigateSkills={() => setCurrentPage('ai')}
              />
            }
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
            updateStatus={updates.status}
            onCheckUpdate={() => void updates.checkManually(() => setUserMenuOpen(false))}
          />
          <main className="page-area" data-current-page={currentPage}>
            {FRAME_PAGES.map((page) => (
              <section key={page} className="page" data-page={page} hidden={page !== currentPage}>
                <RegisteredPage page={page} shell={shell} />
              </section>
            ))}
            {savedMessage && (
              <div className="saved-message" role="status">
                <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
                  <path d="M2 7l3.5 3.5L12 4" fill="none" stroke="#10b981" strokeWidth="2" />
                </svg>
                {savedMessage}
              </div>
            )}
          </main>
          <section className="settings-layer" data-page="settings" hidden={currentPage !== 'settings'}>
            <RegisteredPage page="settings" shell={shell} />
          </section>
        </div>
      )}
      {appStatus === 'ready' && updates.toast && updates.pendingUpdate && (
        <UpdateToast
          version={updates.pendingUpdate.version}
          onClose={updates.closeToast}
          onGoToUpdate={() => {
            updates.dismiss();
            setSettingsSection('about');
            setCurrentPage('settings');
          }}
        />
      )}
      {contactOpen && <ContactDialog onClose={() => setContactOpen(false)} />}
      {appStatus === 'ready' && whatsNewOpen && <WhatsNewDialog onClose={closeWhatsNew} />}
      {loginOpen && <SignInDialog onClose={() => setLoginOpen(false)} onLoginSuccess={completeSignIn} />}
    </div>
  );
}
