import { useEffect, useState } from 'react';
import { subscribeWhileOpen } from '../../bridge/bridge';
import type { AgentRetryNotice } from '../../bridge/native.generated';
import { t, type TranslationKey } from '../../i18n/translate';

// While the capsule shows the assistant processing: the retry that its
// model call waits for, until the run reports anything else.

const REASONS: Record<AgentRetryNotice['reason'], TranslationKey> = {
  rate_limited: 'overlay.retryReasons.rateLimited',
  server_busy: 'overlay.retryReasons.serverBusy',
  timed_out: 'overlay.retryReasons.timedOut',
  connection: 'overlay.retryReasons.connection',
};

export function useAssistantRetry(processing: boolean): AgentRetryNotice | null {
  const [retry, setRetry] = useState<AgentRetryNotice | null>(null);
  useEffect(() => {
    if (!processing) return undefined;
    let closed = false;
    const remove = subscribeWhileOpen(
      'agent-event',
      (event) => {
        if (event.profile !== 'voice_assistant') return;
        setRetry(event.type === 'status_change' && event.status === 'retrying' && event.retry ? event.retry : null);
      },
      () => closed,
    );
    return () => {
      closed = true;
      remove();
      setRetry(null);
    };
  }, [processing]);
  return retry;
}

// "超时重试 1/3": short enough for the capsule.
export function assistantRetryText(retry: AgentRetryNotice): string {
  return t('overlay.retrying', { reason: t(REASONS[retry.reason]), attempt: retry.attempt, total: retry.max_retries });
}
