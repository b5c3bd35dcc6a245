// The agent log's entries: which "agent-event" deliveries it keeps and how.

export interface AgentEvent {
  type: string;
  profile?: string;
  status?: string;
  [field: string]: unknown;
}

export interface LogEntry {
  timestamp: number;
  event: AgentEvent;
}

const LOGGED_TYPES = new Set([
  'task_start',
  'tool_call_start',
  'tool_executing',
  'tool_activity',
  'tool_result',
  'tool_error',
  'iteration_start',
  'thinking_complete',
  'completed',
  'error',
  'plan_update',
]);

const BUSY_STATUSES = new Set(['thinking', 'tool_running', 'retrying', 'compacting', 'cancelling']);

export function isBusy(status: string): boolean {
  return BUSY_STATUSES.has(status);
}

export interface LogState {
  entries: LogEntry[];
  status: string;
}

export type CloseTimerAction = 'start' | 'cancel' | 'keep';

// The next state for one event, and what becomes of the delayed close.
export function applyAgentEvent(state: LogState, event: AgentEvent, now: number): { state: LogState; closeTimer: CloseTimerAction } {
  if (event.profile !== undefined && event.profile !== 'voice_assistant') return { state, closeTimer: 'keep' };
  const entry = { timestamp: now, event };
  if (event.type === 'task_start') return { state: { entries: [entry], status: 'thinking' }, closeTimer: 'cancel' };

  let { entries, status } = state;
  let closeTimer: CloseTimerAction = 'keep';
  if (event.type === 'status_change' && typeof event.status === 'string' && event.status !== '') {
    status = event.status;
    if (status === 'cancelled') {
      const last = entries[entries.length - 1]?.event;
      if (!(last?.type === 'status_change' && last.status === 'cancelled')) entries = [...entries, entry];
      closeTimer = 'start';
    } else {
      closeTimer = 'cancel';
    }
  }
  if (event.type === 'plan_update') {
    entries = [...entries.filter((item) => item.event.type !== 'plan_update'), entry];
  } else if (LOGGED_TYPES.has(event.type)) {
    entries = [...entries, entry];
  }
  return { state: { entries, status }, closeTimer };
}

export const EMPTY_LOG: LogState = { entries: [], status: 'idle' };

function isEntry(value: unknown): value is LogEntry {
  if (value === null || typeof value !== 'object') return false;
  const { timestamp, event } = value as { timestamp?: unknown; event?: unknown };
  return typeof timestamp === 'number' && event !== null && typeof event === 'object' && typeof (event as { type?: unknown }).type === 'string';
}

// The log a new load of the page (after its web process ended) comes back
// with: `kept`, the JSON text of the log it showed; the empty log for
// anything else.
export function restoredLog(kept: string | null): LogState {
  try {
    const value: unknown = JSON.parse(kept ?? 'null');
    if (value === null || typeof value !== 'object') return EMPTY_LOG;
    const { entries, status } = value as { entries?: unknown; status?: unknown };
    if (!Array.isArray(entries) || typeof status !== 'string') return EMPTY_LOG;
    return { entries: entries.filter(isEntry), status };
  } catch {
    return EMPTY_LOG;
  }
}

export function seconds(durationMs: unknown): string {
  return `${((typeof durationMs === 'number' ? durationMs : 0) / 1000).toFixed(1)}s`;
}
