import type { Attachment, ChatMessage, Events, PlanStep } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import type { ShownRetry } from './retry-text';
import { toolLabel, type ChatActivityItem, type ChatRunPhase, type PendingToolCall } from './tools';

// The chat page's state and its transitions: every event of a running turn,
// send, finalisation, stop, approvals and loads are actions of one reducer.

export interface ChatRunError {
  message: string;
  code?: string | null;
  detail?: string | null;
  providerId?: string | null;
  modelId?: string | null;
  retryable: boolean;
}

export interface ChatSendRequest {
  text: string;
  attachments: Attachment[];
  providerId: string | null;
  modelId: string | null;
  reasoningEffort?: string | null;
  serviceTier?: string | null;
}

export interface PendingApproval {
  approval_id: string;
  tool_call_id: string;
  tool: string;
  arguments: unknown;
}

export interface ChatState {
  messages: ChatMessage[];
  busy: boolean;
  cancelling: boolean;
  phase: ChatRunPhase;
  streamingText: string;
  transientMessages: ChatMessage[];
  pendingCalls: PendingToolCall[];
  approval: PendingApproval | null;
  approvalInFlight: boolean;
  planSteps: PlanStep[];
  planExplanation: string | null;
  activity: ChatActivityItem[];
  // A model call of the turn still without an answer or waiting to be tried
  // again, as the native side last said, until the turn moves on.
  retry: ShownRetry | null;
  runError: ChatRunError | null;
  loadError: string | null;
  trailingUsageVisible: boolean;
  lastRequest: ChatSendRequest | null;
  outputSeen: boolean;
}

export const INITIAL_CHAT_STATE: ChatState = {
  messages: [], busy: false, cancelling: false, phase: 'idle', streamingText: '', transientMessages: [], pendingCalls: [],
  approval: null, approvalInFlight: false, planSteps: [], planExplanation: null, activity: [], retry: null, runError: null,
  loadError: null, trailingUsageVisible: true, lastRequest: null, outputSeen: false,
};

export type ChatEvent = Events['chat-event'];
export type AgentEvent = Events['agent-event'];
export type FinishKind = 'done' | 'cancelled' | 'error';

export type ChatAction =
  | { type: 'send'; request: ChatSendRequest; retry: boolean; now: number }
  | { type: 'send-failed'; error: unknown }
  | { type: 'chat-event'; event: ChatEvent; now: number }
  | { type: 'agent-event'; event: AgentEvent; now: number }
  // Finalisation: `finishing` before the reload, `finished` after it.
  | { type: 'finishing'; kind: FinishKind; now: number }
  | { type: 'finished'; reloaded: boolean }
  | { type: 'loaded'; messages: ChatMessage[] }
  | { type: 'load-failed'; error: unknown }
  | { type: 'stopping' }
  | { type: 'stop-failed' }
  | { type: 'approval-sending' }
  | { type: 'approval-failed'; error: unknown }
  | { type: 'run-error'; error: ChatRunError | null };

const textOf = (error: unknown, fallback: string) => (typeof error === 'string' ? error : error instanceof Error ? error.message : fallback);

// The id of the running turn's `index`th bubble. The text streaming now shows
// under the id it keeps once it becomes a transient bubble, so that the page
// keeps what it rendered.
export const transientId = (index: number) => `__transient__${index}`;

// Text streamed so far becomes a transient bubble, so it stays while a tool runs.
function flush(state: ChatState, now: number): ChatState {
  const text = state.streamingText;
  if (text.trim() === '') return { ...state, streamingText: '' };
  const message: ChatMessage = { id: transientId(state.transientMessages.length), role: 'assistant', content: [{ type: 'text', text }], timestamp: now };
  return { ...state, streamingText: '', transientMessages: [...state.transientMessages, message] };
}

// The activity of a "tool_activity" or "tool_error" payload.
function activityItem(payload: { id?: string | null; tool?: string | null; title?: string | null }, now: number, failed = false, summary?: string): ChatActivityItem {
  const tool = payload.tool || 'tool';
  const title = payload.title ?? tool;
  const label = failed ? t('chat.toolActionsCompleted.failed') : toolLabel(tool);
  const plain = !title || tool === 'respond';
  return {
    id: payload.id || `${tool}-${now}`, tool, title,
    description: plain ? label : `${label} ${title}`, actionLabel: label, targetLabel: plain ? undefined : title,
    status: failed ? 'error' : 'running', ...(summary === undefined ? {} : { summary }),
  };
}

function planOf(state: ChatState, event: { steps?: PlanStep[] | null; explanation?: string | null }): ChatState {
  return { ...state, planSteps: event.steps ?? [], planExplanation: event.explanation ?? null };
}

function onChatEvent(state: ChatState, event: ChatEvent, now: number): ChatState {
  switch (event.type) {
    case 'assistant_delta':
      return { ...state, outputSeen: state.outputSeen || event.text !== '', streamingText: event.text, phase: event.text !== '' ? 'streaming' : 'thinking' };
    case 'reasoning_delta':
      return event.delta_chars > 0 && state.phase !== 'streaming' ? { ...state, phase: 'thinking' } : state;
    case 'tool_call_start': {
      const label = toolLabel(event.tool);
      const flushed = flush(state, now);
      return {
        ...flushed, outputSeen: true, phase: 'acting',
        activity: [{ id: event.tool_call_id, tool: event.tool, title: '', description: label, actionLabel: label, status: 'running' }],
        pendingCalls: [...flushed.pendingCalls, { id: event.tool_call_id, name: event.tool, args: event.arguments }],
      };
    }
    case 'tool_activity':
      return { ...state, outputSeen: true, phase: 'acting', activity: [activityItem(event, now)] };
    case 'plan_update':
      return planOf(state, event);
    case 'tool_result': {
      const flushed = flush(state, now);
      const pendingCalls = flushed.pendingCalls.filter((call) => call.id !== event.tool_call_id);
      const activity = event.success
        ? flushed.activity.filter((item) => item.id !== event.tool_call_id)
        : flushed.activity.map((item) => (item.id === event.tool_call_id ? activityItem(item, now, true, event.summary) : item));
      return { ...flushed, pendingCalls, activity, phase: event.success ? 'settling' : 'continuing' };
    }
    case 'approval_requested':
      return {
        ...state, phase: 'awaiting_approval', approvalInFlight: false,
        approval: { approval_id: event.approval_id, tool_call_id: event.tool_call_id, tool: event.tool, arguments: event.arguments },
      };
    case 'approval_resolved':
      // Only the page's own run moves on: an approval that ends while no run
      // of this page is under way is none of its own.
      if (!state.busy && state.approval?.approval_id !== event.approval_id) return state;
      return { ...state, approval: state.approval?.approval_id === event.approval_id ? null : state.approval, approvalInFlight: false, phase: 'acting' };
    case 'error':
      return {
        ...state,
        runError: {
          message: event.message, code: event.code, detail: event.detail, providerId: state.lastRequest?.providerId, modelId: state.lastRequest?.modelId,
          retryable: state.lastRequest !== null && !state.outputSeen,
        },
      };
    default:
      // "done" and "cancelled" finish the run; the page starts that.
      return state;
  }
}

function onAgentEvent(state: ChatState, event: AgentEvent, now: number): ChatState {
  if (event.profile !== 'assistant_chat') return state;
  switch (event.type) {
    case 'tool_activity':
      return { ...state, phase: 'acting', activity: [activityItem(event, now)] };
    case 'tool_result':
      if (!event.id) return state;
      return { ...state, phase: 'settling', activity: state.activity.filter((item) => item.id !== event.id) };
    case 'tool_error':
      if (!event.id) return state;
      return { ...state, phase: 'continuing', activity: [activityItem({ id: event.id, tool: null, title: null }, now, true, event.error || t('chat.toolFailed'))] };
    case 'plan_update':
      return planOf(state, event);
    case 'status_change': {
      const notice = (event.status === 'retrying' && event.retry) || event.unanswered;
      return { ...state, retry: notice ? { notice, since: now } : null };
    }
    default:
      return state;
  }
}

export function chatReducer(state: ChatState, action: ChatAction): ChatState {
  switch (action.type) {
    case 'send': {
      const { request } = action;
      const next: ChatState = {
        ...state, runError: null, lastRequest: { ...request, attachments: [...request.attachments] }, outputSeen: false, busy: true, phase: 'thinking',
        trailingUsageVisible: false, cancelling: false, streamingText: '', transientMessages: [], pendingCalls: [], approval: null,
        approvalInFlight: false, planSteps: [], planExplanation: null, activity: [], retry: null,
      };
      if (action.retry) return next;
      const content: ChatMessage['content'] = [
        ...(request.text.trim() ? [{ type: 'text' as const, text: request.text }] : []),
        ...request.attachments.map((attachment) => ({ type: 'image' as const, source: { type: 'base64' as const, media_type: attachment.media_type, data: attachment.data_base64 } })),
      ];
      return { ...next, messages: [...state.messages, { id: `optimistic-${action.now}`, role: 'user', content, timestamp: action.now }] };
    }
    case 'send-failed':
      return {
        ...state,
        runError: { message: textOf(action.error, t('chat.sendFailed')), providerId: state.lastRequest?.providerId, modelId: state.lastRequest?.modelId, retryable: false },
      };
    case 'chat-event':
      // The call answered (or the turn ended): no retry is waiting any more.
      return { ...onChatEvent(state, action.event, action.now), retry: null };
    case 'agent-event': {
      // Tool progress of the turn means its model call was answered.
      const next = onAgentEvent(state, action.event, action.now);
      return next === state || action.event.type === 'status_change' ? next : { ...next, retry: null };
    }
    case 'finishing': {
      const flushed = flush(state, action.now);
      return {
        ...flushed, pendingCalls: [], approval: null, approvalInFlight: false, phase: action.kind === 'done' ? 'settling' : 'finalizing', busy: false, cancelling: false,
        retry: null,
      };
    }
    case 'finished':
      return {
        ...state, activity: [], planSteps: [], planExplanation: null, phase: 'idle',
        ...(action.reloaded ? { transientMessages: [], trailingUsageVisible: true } : {}),
      };
    case 'loaded':
      return { ...state, messages: action.messages, loadError: null };
    case 'load-failed':
      return { ...state, loadError: textOf(action.error, t('chat.loadSessionFailed')) };
    case 'stopping':
      return { ...state, cancelling: true };
    case 'stop-failed':
      return { ...state, cancelling: false, runError: { message: t('chat.stopFailed'), retryable: false } };
    case 'approval-sending':
      return { ...state, approvalInFlight: true };
    case 'approval-failed':
      return { ...state, approvalInFlight: false, runError: { message: textOf(action.error, t('chat.approvalFailed')), retryable: false } };
    case 'run-error':
      return { ...state, runError: action.error };
  }
}

// The approval card's value: the command, else a path, address or target, else the arguments; two lines at most.
export function approvalValue(args: unknown): string {
  let value: string;
  const record = args !== null && typeof args === 'object' && !Array.isArray(args) ? (args as Record<string, unknown>) : null;
  const text = (key: string) => {
    const field = record?.[key];
    return typeof field === 'string' && field.trim() ? field : null;
  };
  const named = text('command') ?? text('path') ?? text('url') ?? text('target');
  if (named !== null) value = named;
  else value = typeof args === 'string' ? args : (JSON.stringify(args, null, 2) as string | undefined) ?? '';
  const lines = value.split('\n');
  return lines.length > 2 ? `${lines.slice(0, 2).join('\n').trimEnd()} …` : value;
}
