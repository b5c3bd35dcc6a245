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

export function seconds(durationMs: unknown): string {
  return `${((typeof durationMs === 'number' ? durationMs : 0) / 1000).toFixed(1)}s`;
}
