import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { t, type TranslationKey } from '../../i18n/translate';
import { Icon, ICON_PATHS } from '../../shell/LineIcon';
import { keepInSession, keptInSession } from '../../shell/session-keep';
import { applyAgentEvent, EMPTY_LOG, isBusy, restoredLog, seconds, type AgentEvent, type LogState } from './agent-log-state';
import './agent-log.css';

const CLOSE_AFTER_CANCEL_MS = 1200;
const KEPT_LOG_KEY = 'orvane-agent-log';

const STATUS_LABELS: Partial<Record<string, TranslationKey>> = {
  cancelling: 'agentLog.status.cancelling',
  thinking: 'agentLog.status.thinking',
  tool_running: 'agentLog.status.toolRunning',
  retrying: 'agentLog.status.retrying',
  compacting: 'agentLog.status.compacting',
};

interface PlanStep {
  step?: string;
  status?: string;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function EntryView({ event }: { event: AgentEvent }) {
  const row = (icon: React.ReactNode, kind: string, body: React.ReactNode) => (
    <li className={`agent-log-entry agent-log-${kind}`}>
      <span className="agent-log-icon">{icon}</span>
      <div className="agent-log-text">{body}</div>
    </li>
  );
  switch (event.type) {
    case 'task_start':
      return row('▶', 'task', text(event.task));
    case 'iteration_start':
      return row('●', 'iteration', `Step ${text(event.iteration)}/${text(event.max_iterations)}`);
    case 'thinking_complete':
      return row('◉', 'thinking', seconds(event.duration_ms));
    case 'tool_activity':
      return row('>', 'tool', text(event.title) || text(event.tool));
    case 'tool_call_start':
      return row('>', 'tool', text(event.tool));
    case 'tool_executing':
      return row('>', 'tool', text(event.title));
    case 'tool_result':
      return row(
        '✓',
        'success',
        <>
          {text(event.title)}
          {typeof event.duration_ms === 'number' && ` · ${seconds(event.duration_ms)}`}
          {text(event.preview) && <pre className="agent-log-preview">{text(event.preview)}</pre>}
        </>,
      );
    case 'tool_error':
      return row('✗', 'error', text(event.error));
    case 'completed':
      return row('✓', 'success', text(event.message));
    case 'error':
      return row('✗', 'error', text(event.message));
    case 'status_change':
      return row('■', 'cancelled', t('agentLog.cancelled'));
    case 'plan_update': {
      const steps = Array.isArray(event.steps) ? (event.steps as PlanStep[]) : [];
      return row(
        <Icon path={ICON_PATHS.clipboard} />,
        'plan',
        <>
          {steps.map((step, index) => {
            const state = step.status === 'completed' ? 'completed' : step.status === 'in_progress' ? 'in_progress' : 'pending';
            const indicator = state === 'completed' ? '✓' : state === 'in_progress' ? '→' : '○';
            return (
              <div key={index} className={`agent-log-step agent-log-step-${state}`}>
                <span className="agent-log-step-indicator">{indicator}</span> {text(step.step)}
              </div>
            );
          })}
          {text(event.explanation) && <em>{text(event.explanation)}</em>}
        </>,
      );
    }
    default:
      return null;
  }
}

// The voice assistant's live log. Events of other agent profiles are ignored.
export function AgentLogWindow() {
  // A page that loads again (its web process ended) comes back on the log it showed.
  const [log, setLog] = useState<LogState>(() => restoredLog(keptInSession(KEPT_LOG_KEY)));
  useEffect(() => keepInSession(KEPT_LOG_KEY, JSON.stringify(log)), [log]);
  const logRef = useRef(log);
  logRef.current = log;
  const closeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const listRef = useRef<HTMLUListElement>(null);

  const cancelCloseTimer = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = undefined;
  };
  const reset = () => {
    logRef.current = EMPTY_LOG;
    setLog(EMPTY_LOG);
    invoke('hide_agent_log_window').catch(() => undefined);
  };

  // A cancelled run that came back closes as it would have.
  useEffect(() => {
    if (logRef.current.status === 'cancelled') closeTimer.current = setTimeout(reset, CLOSE_AFTER_CANCEL_MS);
    return () => clearTimeout(closeTimer.current);
  }, []);
  useEffect(() => {
    const list = listRef.current;
    if (list) list.scrollTop = list.scrollHeight;
  }, [log.entries]);

  useBridgeEvent('agent-event', (payload) => {
    const event = payload as AgentEvent;
    const { state, closeTimer: timer } = applyAgentEvent(logRef.current, event, Date.now());
    logRef.current = state;
    setLog(state);
    if (timer === 'cancel') cancelCloseTimer();
    if (timer === 'start') {
      cancelCloseTimer();
      closeTimer.current = setTimeout(reset, CLOSE_AFTER_CANCEL_MS);
    }
  });
  useBridgeEvent('agent-cancel-requested', () => {
    cancelCloseTimer();
    const next = { ...logRef.current, status: 'cancelling' };
    logRef.current = next;
    setLog(next);
  });

  const stop = () => {
    const next = { ...logRef.current, status: 'cancelling' };
    logRef.current = next;
    setLog(next);
    invoke('cancel_agent').catch(() => undefined);
  };
  const close = () => {
    cancelCloseTimer();
    reset();
  };

  const busy = isBusy(log.status);
  const statusLabel = STATUS_LABELS[log.status];
  return (
    <div className="agent-log-panel">
      <header className="agent-log-header">
        {busy && <span className="agent-log-dot" />}
        <span className="agent-log-title">{t('agentLog.title')}</span>
        {busy && statusLabel && <span className="agent-log-status">{t(statusLabel)}</span>}
        <span className="agent-log-spacer" />
        {busy && (
          <button type="button" className="agent-log-stop" title={t('agentLog.cancel')} aria-label={t('agentLog.cancel')} onClick={stop}>
            <svg width="10" height="10" viewBox="0 0 10 10"><rect width="10" height="10" rx="1.5" fill="currentColor" /></svg>
          </button>
        )}
        <button type="button" className="agent-log-close" title={t('agentLog.close')} aria-label={t('agentLog.close')} onClick={close}>
          <svg width="10" height="10" viewBox="0 0 10 10"><path d="M1 1l8 8M9 1L1 9" stroke="currentColor" strokeWidth="1.5" /></svg>
        </button>
      </header>
      <ul className="agent-log-list" ref={listRef}>
        {log.entries.map((entry, index) => (
          <EntryView key={`${entry.timestamp}-${index}`} event={entry.event} />
        ))}
      </ul>
    </div>
  );
}
