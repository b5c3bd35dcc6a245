// The stored record of one agent run laid out step by step for the history
// detail: the messages with the reply the history shows, the step groups and
// the labels of the trace entries.
import type {
  AgentRunDetail,
  AgentRuntimeTraceEvent,
  LlmCallTrace,
  LocalCodexTraceEvent,
  NormalizedMessage,
  ToolExecutionTrace,
} from '../../../bridge/native.generated';

// Stands in a message whose screenshot was pruned from the run.
export const PRUNED_SCREENSHOT_MARKER = '[image data removed - already processed by model]';

const iterationOf = (entry: { iteration?: number | null }) => entry.iteration ?? 0;
const largestIteration = (entries: { iteration?: number | null }[]) => Math.max(0, ...entries.map(iterationOf));

// The stored messages, with the final reply appended as a new step when no
// assistant message already says it.
export function messagesWithFinalReply(detail: AgentRunDetail, finalReply?: string | null): NormalizedMessage[] {
  const reply = (finalReply ?? '').trim();
  if (!reply) return detail.messages;
  if (detail.messages.some((message) => message.role === 'assistant' && (message.text ?? '').trim() === reply)) {
    return detail.messages;
  }
  return [...detail.messages, { role: 'assistant', iteration: largestIteration(detail.messages) + 1, text: finalReply }];
}

export const stepCount = (detail: AgentRunDetail, messages: NormalizedMessage[]) =>
  Math.max(detail.iterations, largestIteration(messages));

export interface TraceGroup {
  llmCalls: LlmCallTrace[];
  toolExecutions: ToolExecutionTrace[];
  runtimeEvents: AgentRuntimeTraceEvent[];
}

export interface StepGroup extends TraceGroup {
  step: number;
  messages: NormalizedMessage[];
}

export interface TimelineLayout {
  unsteppedMessages: NormalizedMessage[];
  steps: StepGroup[];
  unsteppedTraces: TraceGroup;
}

function tracesWhere(detail: AgentRunDetail, keep: (entry: { iteration?: number | null }) => boolean): TraceGroup {
  return {
    llmCalls: (detail.llm_calls ?? []).filter(keep),
    toolExecutions: (detail.tool_executions ?? []).filter(keep),
    runtimeEvents: (detail.runtime_events ?? []).filter(keep),
  };
}

// Steps from 1 to the largest iteration anywhere in the run; a step with nothing in it is left out.
export function timelineLayout(detail: AgentRunDetail, messages: NormalizedMessage[]): TimelineLayout {
  const last = Math.max(
    detail.iterations,
    largestIteration(messages),
    largestIteration(detail.llm_calls ?? []),
    largestIteration(detail.tool_executions ?? []),
    largestIteration(detail.runtime_events ?? []),
  );
  const steps: StepGroup[] = [];
  for (let step = 1; step <= last; step += 1) {
    const inStep = (entry: { iteration?: number | null }) => entry.iteration === step;
    const group = { step, messages: messages.filter(inStep), ...tracesWhere(detail, inStep) };
    if (group.messages.length + group.llmCalls.length + group.toolExecutions.length + group.runtimeEvents.length > 0) {
      steps.push(group);
    }
  }
  const unstepped = (entry: { iteration?: number | null }) => entry.iteration == null;
  return { unsteppedMessages: messages.filter(unstepped), steps, unsteppedTraces: tracesWhere(detail, unstepped) };
}

const label = (position: number, ...parts: (string | null)[]) =>
  [`#${position}`, ...parts.filter((part): part is string => part !== null)].join(' · ');

export const llmCallLabel = (call: LlmCallTrace, position: number) =>
  label(position, `${call.phase} attempt ${call.attempt}`, call.status != null ? `HTTP ${call.status}` : null, `${call.duration_ms}ms`);
export const toolExecutionLabel = (execution: ToolExecutionTrace, position: number) =>
  label(position, execution.status, execution.tool_name, `${execution.duration_ms}ms`);
export const runtimeEventLabel = (event: AgentRuntimeTraceEvent, position: number) => label(position, event.event);
export const codexEventLabel = (event: LocalCodexTraceEvent, position: number) =>
  label(position, event.direction, event.method, event.duration_ms != null ? `${event.duration_ms}ms` : null);

// A trace entry as indented JSON, or its plain text when it cannot be written so.
export function entryText(entry: unknown): string {
  try {
    return JSON.stringify(entry, null, 2);
  } catch {
    return String(entry);
  }
}

// Tool-call arguments pretty-printed when they parse as JSON, as stored otherwise.
export function argumentsText(argumentsJson: string): string {
  try {
    return JSON.stringify(JSON.parse(argumentsJson), null, 2);
  } catch {
    return argumentsJson;
  }
}

// A message text cut around the pruned-screenshot marker: texts and markers in order.
export function splitPrunedMarkers(text: string): { pruned: boolean; text: string }[] {
  return text
    .split(PRUNED_SCREENSHOT_MARKER)
    .flatMap((piece, index) => (index === 0 ? [piece] : [null, piece]))
    .filter((piece) => piece !== '')
    .map((piece) => (piece === null ? { pruned: true, text: '' } : { pruned: false, text: piece }));
}
