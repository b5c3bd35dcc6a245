import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { emit, errorText, invoke } from '../../bridge/bridge';
import type { NavigationPayload } from '../../bridge/framework';
import { useBridgeEvents } from '../../bridge/use-bridge-event';
import { keyDisplayName } from '../../hotkey/key-names';
import { t } from '../../i18n/translate';
import { isMacPlatform } from '../../platform/platform';
import { keepInSession, keptInSession } from '../../shell/session-keep';
import { setRootTheme, storeTheme, storedTheme, THEME_CHANGED_EVENT } from '../../theme/theme';
import { ApprovalCard } from './ApprovalCard';
import { ALERT_KINDS, COMPACT_ACTION_KINDS, COMPACT_TOAST_KINDS, DEFAULT_MESSAGES, TITLES, type NotificationKind } from './kinds';
import { keptCard, notificationReducer, restoredCard, type CardFields } from './notification-state';
import { normaliseAgentMessage, quotedDeviceName, readApprovalRequest, readAsrFailure, type ApprovalRequest } from './payloads';
import './notification.css';

// The stored look is marked before the first paint.
const initialTheme = storedTheme();
if (initialTheme) document.documentElement.setAttribute('data-theme', initialTheme);

const POLL_INTERVAL_MS = 1000;
// A card that arrives this soon after the window was hidden may have been
// shown just before that hide: it is shown again.
const HIDE_OVERLAP_MS = 1000;
const KEPT_CARD_KEY = 'orvane-notification-card';
type PollKind = 'microphone' | 'accessibility';

function logFailure(what: string) {
  return (error: unknown) => console.error(`[Notification] ${what}:`, error);
}

function onboardingCompleted(): boolean {
  try {
    return localStorage.getItem('hasCompletedOnboarding') === 'true';
  } catch {
    return false;
  }
}

export function NotificationWindow() {
  // A page that loads again (its web process ended) comes back on the card it showed.
  const [kept] = useState(() => keptInSession(KEPT_CARD_KEY));
  const [card, dispatch] = useReducer(notificationReducer, kept, restoredCard);
  const cardText = keptCard(card);
  useEffect(() => keepInSession(KEPT_CARD_KEY, cardText), [cardText]);
  // Handlers registered once read the latest card through this reference.
  const cardRef = useRef(card);
  cardRef.current = card;
  const pollTimer = useRef<ReturnType<typeof setInterval>>(undefined);

  const stopPolling = useCallback(() => {
    clearInterval(pollTimer.current);
    pollTimer.current = undefined;
  }, []);

  // Counts the cards that arrive, and when the page last hid its window.
  const arrivals = useRef(0);
  const hiddenAt = useRef(Number.NEGATIVE_INFINITY);

  // An approval card shown afresh, window and focus with it, where a hide may have crossed its showing.
  const presentAgain = useCallback((approval: ApprovalRequest) => {
    invoke('show_notification_window', { notificationType: 'agent-approval', deviceName: JSON.stringify(approval) }).catch(
      logFailure('Failed to show the approval card again'),
    );
  }, []);

  // The card stays when the window could not be hidden, so a later close tries
  // again. `crossable`: a card may be on its way as the window is hidden.
  const close = useCallback(async (crossable = true) => {
    dispatch({ type: 'closing' });
    stopPolling();
    const arrived = arrivals.current;
    if (crossable) hiddenAt.current = Date.now();
    try {
      await invoke('hide_notification_window');
    } catch (error) {
      console.error('[Notification] Failed to hide notification window:', error);
      return;
    }
    // A question that came while the window was being hidden is not dropped with it.
    const { kind, approval } = cardRef.current;
    if (arrivals.current !== arrived && kind === 'agent-approval' && approval) {
      presentAgain(approval);
      return;
    }
    dispatch({ type: 'closed' });
  }, [stopPolling, presentAgain]);

  // The auto-hide countdown: each epoch starts one, anything else ends it.
  useEffect(() => {
    if (!card.countdown) return undefined;
    const timer = setTimeout(() => void close(), card.countdown.ms);
    return () => clearTimeout(timer);
  }, [card.countdown, close]);

  const startPolling = useCallback(
    (kind: PollKind) => {
      stopPolling();
      const granted = async () =>
        kind === 'microphone'
          ? (await invoke('get_microphone_permission_status')) === 'authorized'
          : await invoke('check_accessibility_permission');
      const check = async () => {
        try {
          if (!(await granted())) return;
        } catch (error) {
          console.error('[Notification] Permission check failed:', error);
          return;
        }
        stopPolling();
        // The card has done its work once the permission is there, whether or
        // not the other windows could be told.
        await emit(kind === 'microphone' ? 'microphone-permission-granted' : 'accessibility-permission-granted').catch(
          logFailure('Failed to announce the permission'),
        );
        await close();
      };
      pollTimer.current = setInterval(() => void check(), POLL_INTERVAL_MS);
      void check();
    },
    [stopPolling, close],
  );

  useEffect(() => stopPolling, [stopPolling]);

  // Once at mount: a card that came back polls again for its permission, and a
  // window that comes back with no card closes (its page had nothing to draw).
  useEffect(() => {
    const { kind } = cardRef.current;
    if (kind === 'permission-required') startPolling('accessibility');
    else if (kind === 'microphone-permission-required') startPolling('microphone');
    else if (kind === null && kept !== null) void close();
  }, [kept, startPolling, close]);

  const show = (kind: NotificationKind, fields?: CardFields) => {
    arrivals.current += 1;
    dispatch({ type: 'show', kind, fields });
  };

  // The question with this id is over (answered here, or withdrawn): the next
  // one comes up, or the window is hidden when none is left.
  // `answered`: the answer is yet to be sent, so no question follows it before the hide.
  const finishApproval = async (approvalId: string, answered = false) => {
    const { approval, queued } = cardRef.current;
    const last = approval?.approvalId === approvalId && queued.length === 0;
    dispatch({ type: 'approval-done', approvalId });
    if (last) await close(!answered);
  };

  useBridgeEvents({
    'show-warning-notification': () => show('warning'),
    'show-ended-notification': () => show('ended'),
    'show-device-error-notification': () => show('device-error'),
    'show-asr-not-configured-notification': () => show('asr-not-configured'),
    'show-agent-notify-notification': (payload) => show('agent-notify', { agentMessage: normaliseAgentMessage(payload) }),
    'show-agent-notify-warning-notification': (payload) =>
      show('agent-notify-warning', { agentMessage: normaliseAgentMessage(payload) }),
    'show-agent-notify-error-notification': (payload) =>
      show('agent-notify-error', { agentMessage: normaliseAgentMessage(payload) }),
    'show-microphone-error-notification': (payload) => show('microphone-error', { deviceName: quotedDeviceName(payload) }),
    'show-llm-error-notification': (payload) => show('llm-error', { errorMessage: typeof payload === 'string' ? payload : '' }),
    'show-asr-error-notification': (payload) => dispatch({ type: 'asr-failure', ...readAsrFailure(payload) }),
    'show-llm-not-configured-notification': () => {
      if (onboardingCompleted()) {
        show('llm-not-configured');
        return;
      }
      show('onboarding-shortpress-hint', { hotkeyLabel: keyDisplayName(isMacPlatform() ? 'RCmd' : 'RAlt') });
      invoke('get_config').then((config) => {
        const keys = config.unified_hotkey?.keys;
        if (keys && keys.length > 0) dispatch({ type: 'hotkey-label', label: keys.map(keyDisplayName).join(' + ') });
      }, logFailure('Failed to load hotkey'));
    },
    'show-agent-approval-notification': (payload) => {
      const approval = readApprovalRequest(payload);
      if (!approval) {
        console.error('[Notification] Unreadable approval request:', payload);
        return;
      }
      const { approval: shown, queued } = cardRef.current;
      const known = [shown, ...queued].some((asked) => asked?.approvalId === approval.approvalId);
      show('agent-approval', { approval });
      if (!known && Date.now() - hiddenAt.current < HIDE_OVERLAP_MS) presentAgain(approval);
    },
    // The question was withdrawn (the run stopped, or its time ran out).
    'agent-approval-resolved': (event) => {
      void finishApproval(event.approvalId);
    },
    // An Escape the desktop saw while this card waited declines it.
    'agent-approval-escape': (approvalId) => {
      if (cardRef.current.approval?.approvalId === approvalId) void answerApproval(false);
    },
    [THEME_CHANGED_EVENT]: ({ theme }) => {
      setRootTheme(theme);
      storeTheme(theme);
    },
    'show-task-busy': () => dispatch({ type: 'task-busy' }),
    'show-permission-required-notification': () => {
      show('permission-required');
      invoke('open_accessibility_settings').catch(logFailure('Failed to open accessibility settings'));
      startPolling('accessibility');
    },
    'show-microphone-permission-required-notification': () => {
      show('microphone-permission-required');
      invoke('get_microphone_permission_status')
        .then((status) => (status === 'denied' || status === 'restricted' ? invoke('open_microphone_settings') : undefined))
        .catch(logFailure('Failed to open microphone settings'))
        .finally(() => startPolling('microphone'));
    },
    // A busy card speaks of a task that has ended once the status moves on.
    'recording-status-changed': (status) => {
      if (cardRef.current.kind === 'task-busy' && (status === 'idle' || status === 'cancelled' || status === 'recording')) {
        void close();
      }
    },
    'transcription-updated': (record) => {
      if (!record.id) return;
      const succeeded = record.status === 'success';
      dispatch({
        type: 'retry-answered',
        recordId: record.id,
        succeeded,
        text: succeeded ? record.text : record.error_message || t('notification.retryFailed'),
      });
    },
  });

  const retry = async () => {
    if (card.retrying || !card.retryRecordId) return;
    dispatch({ type: 'retry-started' });
    try {
      await invoke('retry_transcription', { recordId: card.retryRecordId });
    } catch (error) {
      // The message changes on the next turn, after the button is usable again.
      setTimeout(() => dispatch({ type: 'retry-refused', message: errorText(error) }), 0);
    }
  };

  const navigateTo = async (payload: NavigationPayload) => {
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

  // Each question is answered once, however many keys or clicks reach it.
  const answered = useRef(new Set<string>());
  // The card goes (and with the last one the window) before the answer is
  // sent: a question that follows the answer then finds the window shown.
  const answerApproval = async (approved: boolean) => {
    const { approval } = cardRef.current;
    if (!approval || answered.current.has(approval.approvalId)) return;
    answered.current.add(approval.approvalId);
    await finishApproval(approval.approvalId, true);
    await invoke('resolve_agent_approval', { approvalId: approval.approvalId, approved }).catch(
      logFailure('Failed to answer the approval'),
    );
  };

  const { kind, countdown } = card;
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
    const fallback = DEFAULT_MESSAGES[kind];
    const given = kind === 'asr-error' || kind === 'llm-error' ? card.errorMessage : kind.startsWith('agent-notify') ? card.agentMessage : '';
    return given || (fallback ? t(fallback) : '');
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
            onClick={() => void invoke('open_accessibility_settings').catch(logFailure('Failed to open accessibility settings'))}>
            {t('notification.openSettings')}
          </button>
        );
      case 'microphone-permission-required':
        return (
          <button type="button" className="notification-action"
            onClick={() => void invoke('open_microphone_settings').catch(logFailure('Failed to open microphone settings'))}>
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

  if (kind === 'agent-approval' && card.approval) {
    return (
      <ApprovalCard
        key={card.approval.approvalId}
        approval={card.approval}
        waiting={card.queued.length}
        onAnswer={(approved) => void answerApproval(approved)}
      />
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
