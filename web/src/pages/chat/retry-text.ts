import type { AgentRetryNotice } from '../../bridge/native.generated';
import { t, type TranslationKey } from '../../i18n/translate';

// What the status line says while a model call waits to be tried again: why,
// how long the wait still lasts, and which retry of how many it is.

export interface ShownRetry {
  notice: AgentRetryNotice;
  since: number;  // when the notice came, ms since the epoch
}

const REASONS: Record<AgentRetryNotice['reason'], TranslationKey> = {
  rate_limited: 'chat.retryReasons.rateLimited',
  server_busy: 'chat.retryReasons.serverBusy',
  timed_out: 'chat.retryReasons.timedOut',
  connection: 'chat.retryReasons.connection',
};

// Whole seconds left of the wait at `now`, 0 once it is over.
export function retrySecondsLeft(retry: ShownRetry, now: number): number {
  return Math.max(0, Math.ceil((retry.since + retry.notice.delay_ms - now) / 1000));
}

export function retryText(retry: ShownRetry, now: number): string {
  const { notice } = retry;
  const values = { reason: t(REASONS[notice.reason]), attempt: notice.attempt, total: notice.max_retries };
  const seconds = retrySecondsLeft(retry, now);
  return seconds > 0 ? t('chat.retryWaiting', { ...values, seconds }) : t('chat.retryRunning', values);
}
