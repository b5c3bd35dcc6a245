import type { AgentRetryNotice, AgentUnansweredNotice } from '../../bridge/native.generated';
import { t, type TranslationKey } from '../../i18n/translate';

// What the status line says while a model call of the turn has no answer: a
// request still waiting, with what follows when its wait ends; or a retry's
// wait, with why, how long it still lasts and which retry of how many it is.

export interface ShownRetry {
  notice: AgentRetryNotice | AgentUnansweredNotice;
  since: number;  // when the notice came, ms since the epoch
}

const REASONS: Record<AgentRetryNotice['reason'], TranslationKey> = {
  rate_limited: 'chat.retryReasons.rateLimited',
  server_busy: 'chat.retryReasons.serverBusy',
  timed_out: 'chat.retryReasons.timedOut',
  connection: 'chat.retryReasons.connection',
};

// The next step of an unanswered request: counted down, then at hand.
const UNANSWERED: Record<AgentUnansweredNotice['request'], { waiting: TranslationKey; due: TranslationKey }> = {
  streaming: { waiting: 'chat.unanswered.streamingWaiting', due: 'chat.unanswered.streamingDue' },
  plain: { waiting: 'chat.unanswered.plainWaiting', due: 'chat.unanswered.plainDue' },
};

const waitMs = (notice: ShownRetry['notice']) => ('request' in notice ? notice.wait_left_ms : notice.delay_ms);

// Whole seconds left of the wait at `now`, 0 once it is over.
export function retrySecondsLeft(retry: ShownRetry, now: number): number {
  return Math.max(0, Math.ceil((retry.since + waitMs(retry.notice) - now) / 1000));
}

export function retryText(retry: ShownRetry, now: number): string {
  const { notice } = retry;
  const seconds = retrySecondsLeft(retry, now);
  if ('request' in notice) {
    const texts = UNANSWERED[notice.request];
    return seconds > 0 ? t(texts.waiting, { seconds }) : t(texts.due);
  }
  const values = { reason: t(REASONS[notice.reason]), attempt: notice.attempt, total: notice.max_retries };
  return seconds > 0 ? t('chat.retryWaiting', { ...values, seconds }) : t('chat.retryRunning', values);
}
