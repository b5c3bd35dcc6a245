import { useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import type { AgentRunDetail, NormalizedMessage } from '../../../bridge/native.generated';
import { t, type TranslationKey } from '../../../i18n/translate';
import {
  argumentsText,
  codexEventLabel,
  entryText,
  llmCallLabel,
  messagesWithFinalReply,
  runtimeEventLabel,
  splitPrunedMarkers,
  stepCount,
  timelineLayout,
  toolExecutionLabel,
  type TraceGroup,
} from './agent-run-timeline';
import { ScreenshotThumb } from './Screenshots';

const ROLE_KEYS: Record<string, TranslationKey> = {
  user: 'transcription.history.roleUser',
  assistant: 'transcription.history.roleAssistant',
  tool: 'transcription.history.roleTool',
};

function TraceSection<T>({ title, entries, label }: { title: TranslationKey; entries: T[]; label: (entry: T, position: number) => string }) {
  if (entries.length === 0) return null;
  return (
    <div className="trace-section">
      <div className="trace-section-title">
        {t(title)} <span className="trace-count">{entries.length}</span>
      </div>
      {entries.map((entry, index) => (
        <details key={index} className="trace-entry">
          <summary>{label(entry, index + 1)}</summary>
          <pre>{entryText(entry)}</pre>
        </details>
      ))}
    </div>
  );
}

function TraceSections({ traces }: { traces: TraceGroup }) {
  return (
    <>
      <TraceSection title="transcription.history.traceLlmCalls" entries={traces.llmCalls} label={llmCallLabel} />
      <TraceSection title="transcription.history.traceToolExecutions" entries={traces.toolExecutions} label={toolExecutionLabel} />
      <TraceSection title="transcription.history.traceRuntimeEvents" entries={traces.runtimeEvents} label={runtimeEventLabel} />
    </>
  );
}

function MessageText({ message }: { message: NormalizedMessage }) {
  if (!message.text) return null;
  const pieces = splitPrunedMarkers(message.text);
  return (
    <>
      {pieces.map((piece, index) =>
        piece.pruned ? (
          <p key={index} className="timeline-pruned">
            <span aria-hidden="true">🖼</span> {t('transcription.history.prunedScreenshot')}
          </p>
        ) : message.role === 'tool' ? (
          <pre key={index} className="timeline-text">
            {piece.text}
          </pre>
        ) : (
          <p key={index} className="timeline-text">
            {piece.text}
          </p>
        ),
      )}
    </>
  );
}

function MessageView({ message, onScreenshot }: { message: NormalizedMessage; onScreenshot?: (path: string) => void }) {
  if (message.role === 'system') return null;
  const roleKey = ROLE_KEYS[message.role];
  const role = roleKey ? t(roleKey) : message.role;
  return (
    <div className="timeline-message" data-role={message.role}>
      <div className="timeline-role">{message.role === 'tool' && message.tool_name ? `${role} · ${message.tool_name}` : role}</div>
      <MessageText message={message} />
      {(message.images ?? []).length > 0 && (
        <div className="history-screenshots">
          {(message.images ?? []).map((path) => (
            <ScreenshotThumb key={path} path={path} onOpen={onScreenshot} />
          ))}
        </div>
      )}
      {(message.tool_calls ?? []).map((call, index) => (
        <details key={index} className="timeline-tool-call">
          <summary>{call.name}</summary>
          <span className="detail-label">{t('transcription.history.toolArguments')}</span>
          <pre>{argumentsText(call.arguments_json)}</pre>
        </details>
      ))}
    </div>
  );
}

function TimelineBody({ detail, finalReply, onScreenshot }: { detail: AgentRunDetail; finalReply?: string | null; onScreenshot?: (path: string) => void }) {
  const messages = messagesWithFinalReply(detail, finalReply);
  const layout = timelineLayout(detail, messages);
  const snapshot = detail.config_snapshot;
  return (
    <div className="timeline-body">
      {snapshot && (
        <TraceSection title="transcription.history.traceConfig" entries={[snapshot]} label={() => `${detail.provider} · ${detail.model}`} />
      )}
      {layout.unsteppedMessages.map((message, index) => (
        <MessageView key={index} message={message} onScreenshot={onScreenshot} />
      ))}
      {layout.steps.map((group) => (
        <div key={group.step} className="timeline-step" data-step={group.step}>
          <div className="timeline-step-header">Step {group.step}</div>
          {group.messages.map((message, index) => (
            <MessageView key={index} message={message} onScreenshot={onScreenshot} />
          ))}
          <TraceSections traces={group} />
        </div>
      ))}
      <TraceSections traces={layout.unsteppedTraces} />
      <TraceSection title="transcription.history.traceCodexEvents" entries={detail.codex_events ?? []} label={codexEventLabel} />
    </div>
  );
}

// The stored record of one agent run, loaded the first time it is expanded.
export function AgentRunTimeline({
  runId,
  finalReply,
  onScreenshot,
}: {
  runId: string;
  finalReply?: string | null;
  // Without it the run's screenshots are not clickable.
  onScreenshot?: (path: string) => void;
}) {
  const [expanded, setExpanded] = useState(false);
  const [requested, setRequested] = useState(false);
  const [detail, setDetail] = useState<AgentRunDetail | null>(null);
  const [error, setError] = useState<string | null>(null);

  const toggle = () => {
    setExpanded(!expanded);
    if (requested) return;
    setRequested(true);
    invoke('get_agent_run', { runId }).then(setDetail, (failure: unknown) =>
      setError(typeof failure === 'string' ? failure : 'Failed to load Agent run'),
    );
  };

  const messages = detail ? messagesWithFinalReply(detail, finalReply) : [];
  const label = detail
    ? t('transcription.history.agentTimelineSummary', { steps: stepCount(detail, messages), messages: messages.length })
    : t('transcription.history.agentTimelineToggle');
  return (
    <section className="agent-timeline">
      <button type="button" className="agent-timeline-toggle" aria-expanded={expanded} onClick={toggle}>
        <span className="agent-timeline-chevron" aria-hidden="true">
          {expanded ? '▾' : '▸'}
        </span>{' '}
        {label}
      </button>
      {expanded && error && <p className="detail-warning">{error}</p>}
      {expanded && detail && <TimelineBody detail={detail} finalReply={finalReply} onScreenshot={onScreenshot} />}
    </section>
  );
}
