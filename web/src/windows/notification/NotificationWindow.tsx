import { useCallback, useEffect, useRef, useState } from 'react';
import { emit, errorText, invoke } from '../../bridge/bridge';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { keyDisplayName } from '../../hotkey/key-names';
import { t } from '../../i18n/translate';
import { isMacPlatform } from '../../platform/platform';
import {
  AGENT_KIND_EVENTS,
  ALERT_KINDS,
  AUTO_HIDE_MS,
  COMPACT_ACTION_KINDS,
  COMPACT_TOAST_KINDS,
  DEFAULT_MESSAGES,
  PLAIN_KIND_EVENTS,
  TITLES,
  type NotificationKind,
} from './kinds';
import { normaliseAgentMessage, quotedDeviceName, readAsrFailure } from './payloads';
import './notification.css';

const POLL_INTERVAL_MS = 1000;
type PollKind = 'microphone' | 'accessibility';

interface Card {
  kind: NotificationKind | null;
  deviceName: string | null;
  retryRecordId: string | null;
  errorMessage: string;
  retrying: boolean;
  retrySucceeded: boolean;
  retryText: string | null;
  hotkeyLabel: string;
  agentMessage: string;
}

const EMPTY_CARD: Card = {
  kind: null,
  deviceName: null,
  retryRecordId: null,
  errorMessage: '',
  retrying: false,
  retrySucceeded: false,
  retryText: null,
  hotkeyLabel: '',
  agentMessage: '',
};

interface TranscriptionRecord {
  id?: string;
  status?: string;
  text?: string;
  error_message?: string;
}

function logFailure(what: string) {
  return (error: unknown) => console.error(`[Notification] ${what}:`, error);
}

export function NotificationWindow() {
  const [card, setCard] = useState<Card>(EMPTY_CARD);
  const [countdown, setCountdown] = useState<{ ms: number; epoch: number } | null>(null);
  // Handlers registered once read the latest card through this reference.
  const cardRef = useRef(card);
  cardRef.current = card;
  const hideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const pollTimer = useRef<ReturnType<typeof setInterval>>(undefined);
  const epoch = useRef(0);

  const stopCountdown = useCallback(() => {
    clearTimeout(hideTimer.current);
    hideTimer.current = undefined;
    setCountdown(null);
  }, []);

  const stopPolling = useCallback(() => {
    clearInterval(pollTimer.current);
    pollTimer.current = undefined;
  }, []);

  const close = useCallback(async () => {
    stopCountdown();
    stopPolling();
    try {
      await invoke('hide_notification_window');
    } catch (error) {
      console.error('[Notification] Failed to hide notification window:', error);
      return;
    }
    setCard((previous) => ({ ...previous, kind: null, retrySucceeded: false, retryText: null, errorMessage: '' }));
  }, [stopCountdown, stopPolling]);

  const closeRef = useRef(close);
  closeRef.current = close;

  const startCountdown = useCallback(
    (kind: NotificationKind) => {
      stopCountdown();
      const ms = AUTO_HIDE_MS[kind];
      if (ms === undefined) return;
      epoch.current += 1;
      setCountdown({ ms, epoch: epoch.current });
      hideTimer.current = setTimeout(() => void closeRef.current(), ms);
    },
    [stopCountdown],
  );

  const show = useCallback(
    (kind: NotificationKind, fields: Partial<Card> = {}) => {
      stopCountdown();
      setCard((previous) => ({ ...previous, ...fields, kind }));
      startCountdown(kind);
    },
    [stopCountdown, startCountdown],
  );

  const startPolling = useCallback(
    (kind: PollKind) => {
      stopPolling();
      const check = async () => {
        try {
          const granted =
            kind === 'microphone'
              ? (await invoke<string>('get_microphone_permission_status')) === 'authorized'
              : (await invoke<boolean>('check_accessibility_permission')) === true;
          if (!granted) return;
          stopPolling();
          await emit(kind === 'microphone' ? 'microphone-permission-granted' : 'accessibility-permission-granted');
          await closeRef.current();
        } catch (error) {
          console.error('[Notification] Permission check failed:', error);
        }
      };
      pollTimer.current = setInterval(() => void check(), POLL_INTERVAL_MS);
      void check();
    },
    [stopPolling],
  );

  useEffect(() => () => {
    clearTimeout(hideTimer.current);
    clearInterval(pollTimer.current);
  }, []);

  for (const [event, kind] of PLAIN_KIND_EVENTS) {
    // The event lists are fixed, so the hooks run in the same order every render.
    // eslint-disable-next-line react-hooks/rules-of-hooks
    useBridgeEvent(event, () => show(kind));
  }
  for (const [event, kind] of AGENT_KIND_EVENTS) {
    // eslint-disable-next-line react-hooks/rules-of-hooks
    useBridgeEvent(event, (payload) => show(kind, { agentMessage: normaliseAgentMessage(payload) }));
  }
  useBridgeEvent('show-microphone-error-notification', (payload) =>
    show('microphone-error', { deviceName: quotedDeviceName(payload) }),
  );
  useBridgeEvent('show-llm-error-notification', (payload) =>
    show('llm-error', { errorMessage: typeof payload === 'string' ? payload : '' }),
  );
  useBridgeEvent('show-asr-error-notification', (payload) => {
    const failure = readAsrFailure(payload);
    stopCountdown();
    setCard((previous) => ({
      ...previous,
      kind: 'asr-error',
      retryRecordId: failure.recordId,
      errorMessage: failure.errorMessage,
      retrying: false,
      retrySucceeded: false,
      retryText: null,
    }));
    if (failure.recordId === null) startCountdown('asr-error');
  });
  useBridgeEvent('show-llm-not-configured-notification', () => {
    let onboarded = false;
    try {
      onboarded = localStorage.getItem('hasCompletedOnboarding') === 'true';
    } catch {
      onboarded = false;
    }
    if (onboarded) {
      show('llm-not-configured');
      return;
    }
    const fallback = keyDisplayName(isMacPlatform() ? 'RCmd' : 'RAlt');
    show('onboarding-shortpress-hint', { hotkeyLabel: fallback });
    invoke<{ unified_hotkey?: { keys?: unknown } | null }>('get_config').then(
      (config) => {
        const keys = config?.unified_hotkey?.keys;
        if (Array.isArray(keys) && keys.length > 0) {
          setCard((previous) => ({ ...previous, hotkeyLabel: keys.map((key) => keyDisplayName(String(key))).join(' + ') }));
        }
      },
      logFailure('Failed to load hotkey'),
    );
  });
  useBridgeEvent('show-task-busy', () => {
    const current = cardRef.current.kind;
    if (current !== null && current !== 'task-busy') return;
    show('task-busy');
  });
  useBridgeEvent('show-permission-required-notification', () => {
    show('permission-required');
    invoke('open_accessibility_settings').catch(logFailure('Failed to open accessibility settings'));
    startPolling('accessibility');
  });
  useBridgeEvent('show-microphone-permission-required-notification', () => {
    show('microphone-permission-required');
    invoke<string>('get_microphone_permission_status')
      .then((status) => {
        if (status === 'denied' || status === 'restricted') return invoke('open_microphone_settings');
        return undefined;
      })
      .catch(logFailure('Failed to open microphone settings'))
      .finally(() => startPolling('microphone'));
  });
  useBridgeEvent<string>('recording-status-changed', (status) => {
    if (cardRef.current.kind === 'task-busy' && (status === 'idle' || status === 'cancelled' || status === 'recording')) {
      void closeRef.current();
    }
  });
  useBridgeEvent<TranscriptionRecord>('transcription-updated', (record) => {
    if (!record?.id || record.id !== cardRef.current.retryRecordId) return;
    if (record.status === 'success') {
      setCard((previous) => ({ ...previous, retrying: false, retrySucceeded: true, retryText: record.text ?? '' }));
    } else {
      setCard((previous) => ({
        ...previous,
        retrying: false,
        retrySucceeded: false,
        errorMessage: record.error_message || t('notification.retryFailed'),
      }));
    }
  });

  const retry = async () => {
    if (card.retrying || !card.retryRecordId) return;
    setCard((previous) => ({ ...previous, retrying: true }));
    try {
      await invoke('retry_transcription', { recordId: card.retryRecordId });
    } catch (error) {
      setCard((previous) => ({ ...previous, retrying: false }));
      setTimeout(() => {
        if (cardRef.current.kind === 'asr-error') setCard((previous) => ({ ...previous, errorMessage: errorText(error) }));
      }, 0);
    }
  };

  const navigateTo = async (payload: unknown) => {
    await invoke('show_main_window').catch(logFailure('Failed to show main window'));
    await emit('navigate-to-page', payload).catch(logFailure('Failed to navigate'));
    await close();
  };

  const copyResult = async () => {
    try {
      await navigator.clipboard.writeText(card.retryText ?? '');
    } catch (error) {
      console.error('[Notification] Failed to copy text:', error);
    }
    await close();
  };

  const cancelTask = async () => {
    await invoke('cancel_recording').catch((error: unknown) => console.warn('[Notification] Failed to cancel task:', error));
    await close();
  };

  const kind = card.kind;
  if (kind === null) return null;

  const closeButton = (
    <button type="button" className="notification-close" aria-label={t('common.close')} onClick={() => void close()}>
      {countdown && (
        <svg key={countdown.epoch} className="notification-ring" width="28" height="28" viewBox="0 0 28 28">
          <circle cx="14" cy="14" r="12" className="notification-ring-track" />
          <circle cx="14" cy="14" r="12" className="notification-ring-progress" style={{ animationDuration: `${countdown.ms}ms` }} />
        </svg>
      )}
      <svg width="14" height="14" viewBox="0 0 14 14"><path d="M3 3l8 8M11 3l-8 8" stroke="currentColor" strokeWidth="1.6" /></svg>
    </button>
  );

  const message = (() => {
    if (kind === 'microphone-error') {
      return card.deviceName ? t('notification.noSpeechDetail', { device: card.deviceName }) : t('notification.noSpeechDetailGeneric');
    }
    if (kind === 'onboarding-shortpress-hint') return t('notification.shortpressHintDetail', { keyName: card.hotkeyLabel });
    if (kind === 'asr-error' || kind === 'llm-error') return card.errorMessage || t(DEFAULT_MESSAGES[kind] as string);
    if (kind.startsWith('agent-notify')) return card.agentMessage || t(DEFAULT_MESSAGES[kind] as string);
    const key = DEFAULT_MESSAGES[kind];
    return key ? t(key) : '';
  })();

  const action = (() => {
    switch (kind) {
      case 'microphone-error':
      case 'device-error':
        return (
          <button type="button" className="notification-action" onClick={() => void navigateTo({ page: 'settings', section: 'recording' })}>
            {t('notification.checkMicrophone')}
          </button>
        );
      case 'permission-required':
        return (
          <button type="button" className="notification-action"
            onClick={() => invoke('open_accessibility_settings').catch(logFailure('Failed to open accessibility settings'))}>
            {t('notification.openSettings')}
          </button>
        );
      case 'microphone-permission-required':
        return (
          <button type="button" className="notification-action"
            onClick={() => invoke('open_microphone_settings').catch(logFailure('Failed to open microphone settings'))}>
            {t('notification.openSettings')}
          </button>
        );
      case 'asr-error':
        return card.retryRecordId ? (
          <button type="button" className="notification-action" disabled={card.retrying} onClick={() => void retry()}>
            {card.retrying ? t('notification.retrying') : t('transcription.history.retryTranscription')}
          </button>
        ) : null;
      case 'asr-not-configured':
      case 'llm-not-configured':
        return (
          <button type="button" className="notification-action" onClick={() => void navigateTo('model')}>
            {t('notification.configureModels')}
          </button>
        );
      default:
        return null;
    }
  })();

  if (kind === 'task-busy') {
    return (
      <div className="notification-root" data-kind={kind}>
        <div className="notification-dark-card">
          <div className="notification-dark-header">
            <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="#fbbf24" strokeWidth="2.2">
              <path d="M12 3l10 18H2z" />
              <path d="M12 10v5M12 18v.5" />
            </svg>
            <span className="notification-title">{t(TITLES[kind])}</span>
            {closeButton}
          </div>
          <p className="notification-message">
            {t('notification.taskBusyBodyPrefix')}
            <kbd>Esc</kbd>
            {t('notification.taskBusyBodySuffix')}
          </p>
          <div className="notification-dark-footer">
            <button type="button" className="notification-action" onClick={() => void cancelTask()}>
              {t('notification.taskBusyCancel')}
            </button>
          </div>
        </div>
      </div>
    );
  }

  if (kind === 'asr-error' && card.retrySucceeded && card.retryText) {
    return (
      <div className="notification-root" data-kind={kind}>
        <div className="notification-content">
          {closeButton}
          <div className="notification-header">
            <svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="#22C55E" strokeWidth="2"><path d="M5 12l5 5 9-10" /></svg>
            <span className="notification-title">{t('notification.retrySuccess')}</span>
          </div>
          <p className="notification-message notification-retry-text">{card.retryText}</p>
          <button type="button" className="notification-action" onClick={() => void copyResult()}>
            {t('notification.copyResult')}
          </button>
        </div>
      </div>
    );
  }

  if (ALERT_KINDS.has(kind)) {
    const badge = kind === 'agent-notify' ? 'success' : kind === 'agent-notify-error' ? 'error' : 'warning';
    return (
      <div className="notification-root" data-kind={kind}>
        <div className="notification-alert-card">
          {closeButton}
          <div className={`notification-badge notification-badge-${badge}`}>
            {kind.startsWith('agent-notify') ? (kind === 'agent-notify' ? '✓' : '!') : <i>i</i>}
          </div>
          <h1 className="notification-alert-title">{t(TITLES[kind])}</h1>
          <p className="notification-alert-message">{message}</p>
          {action}
        </div>
      </div>
    );
  }

  const spacing = COMPACT_ACTION_KINDS.has(kind)
    ? ' notification-content--compact-action'
    : COMPACT_TOAST_KINDS.has(kind)
      ? ' notification-content--compact-toast'
      : '';
  return (
    <div className="notification-root" data-kind={kind}>
      <div className={`notification-content${spacing}`}>
        {closeButton}
        <div className="notification-header">
          <svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke={kind === 'llm-error' ? '#EF4444' : '#F59E0B'} strokeWidth="2">
            <circle cx="12" cy="12" r="9" />
            <path d="M12 8v5M12 16v.5" />
          </svg>
          <span className="notification-title">{t(TITLES[kind])}</span>
        </div>
        <p className="notification-message">{message}</p>
        {action}
      </div>
    </div>
  );
}
