import { useEffect, useState } from 'react';
import type { PlanStep } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import { Icon, ICON_PATHS } from '../../shell/LineIcon';
import { retrySecondsLeft, retryText, type ShownRetry } from './retry-text';
import { phaseLabel, toolIcon, type ChatActivityItem, type ChatRunPhase } from './tools';

const PROGRESS_FROM_STEPS = 3;

// The time, anew each second while a model call's wait is counted down.
function useRetryClock(retry: ShownRetry | null): number {
  const [now, setNow] = useState(() => Date.now());
  const counting = retry !== null && retrySecondsLeft(retry, now) > 0;
  useEffect(() => {
    setNow(Date.now());
    if (!counting) return undefined;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [retry, counting]);
  return now;
}

// The running turn's progress: the tool in use, else a model call without an
// answer or waiting to be tried again, else the phase and the step in
// progress; a plan of three steps or more adds a collapsible step list.
export function StatusLine({ activity, phase, retry, steps, explanation }: {
  activity: ChatActivityItem | null;
  phase: ChatRunPhase;
  retry: ShownRetry | null;
  steps: PlanStep[];
  explanation: string | null;
}) {
  const [expanded, setExpanded] = useState(false);
  const now = useRetryClock(retry);
  const current = steps.find((step) => step.status === 'in_progress');
  const label = retry ? retryText(retry, now) : phaseLabel(phase);
  const completed = steps.filter((step) => step.status === 'completed').length;
  return (
    <div className="chat-status" role="status" aria-live="polite" aria-label={t('chat.progress')}>
      {activity ? (
        <div className={activity.status === 'error' ? 'chat-activity error' : 'chat-activity'} title={activity.description}>
          <span className="chat-activity-icon"><Icon path={activity.status === 'error' ? ICON_PATHS.alert : toolIcon(activity.tool)} /></span>
          {activity.actionLabel ? (
            <>
              <span className={activity.status === 'running' ? 'chat-shimmer action' : undefined}>{activity.actionLabel}</span>
              {activity.targetLabel && <span className="chat-activity-target">{activity.targetLabel}</span>}
            </>
          ) : <span>{activity.description}</span>}
          {activity.status === 'error' && activity.summary && <span className="chat-activity-error">{activity.summary}</span>}
        </div>
      ) : label && (
        <div className="chat-phase">
          <span className="chat-shimmer phase">{label}</span>
          {current && <span className="chat-phase-step">{current.step}</span>}
        </div>
      )}
      {steps.length >= PROGRESS_FROM_STEPS && (
        <div className="chat-plan">
          <button type="button" className="chat-plan-toggle" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
            {t('chat.progressSummary', { completed, total: steps.length })} <span aria-hidden="true">{expanded ? '⌃' : '⌄'}</span>
          </button>
          {expanded && (
            <>
              <ol className="chat-plan-steps">
                {steps.map((step, index) => (
                  <li key={index} className={`chat-plan-step ${step.status}`}><span className="chat-plan-dot" aria-hidden="true" />{step.step}</li>
                ))}
              </ol>
              {explanation && <p className="chat-plan-explanation">{explanation}</p>}
            </>
          )}
        </div>
      )}
    </div>
  );
}
