import { AUTO_HIDE_MS, TITLES, type NotificationKind } from './kinds';
import { readApprovalRequest, type ApprovalRequest } from './payloads';

// The notification window's state and every way it changes, as one reducer;
// the window component only turns events, answers and clicks into actions and
// runs the timers and calls the state asks for.

export interface NotificationState {
  kind: NotificationKind | null;
  deviceName: string | null;
  retryRecordId: string | null;
  errorMessage: string;
  retrying: boolean;
  retrySucceeded: boolean;
  retryText: string | null;
  hotkeyLabel: string;
  agentMessage: string;
  // The question of an approval card, and the questions that wait behind it, in order.
  approval: ApprovalRequest | null;
  queued: ApprovalRequest[];
  // The running auto-hide countdown; a new epoch restarts it and its ring.
  countdown: { ms: number; epoch: number } | null;
  epoch: number;
}

export const INITIAL_STATE: NotificationState = {
  kind: null,
  deviceName: null,
  retryRecordId: null,
  errorMessage: '',
  retrying: false,
  retrySucceeded: false,
  retryText: null,
  hotkeyLabel: '',
  agentMessage: '',
  approval: null,
  queued: [],
  countdown: null,
  epoch: 0,
};

export type CardFields = Partial<Pick<NotificationState, 'deviceName' | 'errorMessage' | 'hotkeyLabel' | 'agentMessage' | 'approval'>>;

export type NotificationAction =
  | { type: 'show'; kind: NotificationKind; fields?: CardFields }
  | { type: 'task-busy' }
  | { type: 'asr-failure'; recordId: string | null; errorMessage: string }
  | { type: 'hotkey-label'; label: string }
  | { type: 'retry-started' }
  | { type: 'retry-refused'; message: string }
  // The retried record came back: its text, or the message of its failure.
  | { type: 'retry-answered'; recordId: string; succeeded: boolean; text: string }
  // The question with this id was answered or withdrawn: the next one comes up.
  | { type: 'approval-done'; approvalId: string }
  // Closing begins: the countdown stops at once.
  | { type: 'closing' }
  // The window was hidden: the card goes.
  | { type: 'closed' };

function withCountdown(state: NotificationState, kind: NotificationKind, autoHide: boolean): NotificationState {
  const ms = autoHide ? AUTO_HIDE_MS[kind] : undefined;
  if (ms === undefined) return { ...state, countdown: null };
  const epoch = state.epoch + 1;
  return { ...state, countdown: { ms, epoch }, epoch };
}

export function notificationReducer(state: NotificationState, action: NotificationAction): NotificationState {
  switch (action.type) {
    case 'show':
      // A question waiting for its answer is never covered; another one waits behind it.
      if (state.kind === 'agent-approval' && state.approval) {
        const asked = action.fields?.approval;
        if (action.kind !== 'agent-approval' || !asked) return state;
        const known = [state.approval, ...state.queued].some((approval) => approval.approvalId === asked.approvalId);
        return known ? state : { ...state, queued: [...state.queued, asked] };
      }
      return withCountdown({ ...state, ...action.fields, kind: action.kind }, action.kind, true);
    case 'approval-done': {
      const queued = state.queued.filter((approval) => approval.approvalId !== action.approvalId);
      if (state.approval?.approvalId !== action.approvalId) return { ...state, queued };
      const [next, ...rest] = queued;
      // With none left the card goes at once; the window is hidden after it.
      if (!next) return { ...state, kind: null, approval: null, queued: [] };
      return { ...state, approval: next, queued: rest, epoch: state.epoch + 1 };
    }
    case 'task-busy':
      // A busy hint never covers a more important card.
      if (state.kind !== null && state.kind !== 'task-busy') return state;
      return withCountdown({ ...state, kind: 'task-busy' }, 'task-busy', true);
    case 'asr-failure':
      // A failure that names its record stays for the retry.
      return withCountdown(
        {
          ...state,
          kind: 'asr-error',
          retryRecordId: action.recordId,
          errorMessage: action.errorMessage,
          retrying: false,
          retrySucceeded: false,
          retryText: null,
        },
        'asr-error',
        action.recordId === null,
      );
    case 'hotkey-label':
      return { ...state, hotkeyLabel: action.label };
    case 'retry-started':
      return { ...state, retrying: true };
    case 'retry-refused':
      return state.kind === 'asr-error' ? { ...state, retrying: false, errorMessage: action.message } : { ...state, retrying: false };
    case 'retry-answered':
      if (action.recordId !== state.retryRecordId) return state;
      if (action.succeeded) return { ...state, retrying: false, retrySucceeded: true, retryText: action.text };
      return { ...state, retrying: false, retrySucceeded: false, errorMessage: action.text };
    case 'closing':
      return { ...state, countdown: null };
    case 'closed':
      return { ...state, kind: null, retrySucceeded: false, retryText: null, errorMessage: '', approval: null, queued: [] };
  }
}

// What a new load of the page (after its web process ended) brings back: the
// card and what its retry found, as JSON text; "null" when no card showed.
// Its timers start afresh, and a retry that was under way is offered again.
export function keptCard(state: NotificationState): string {
  if (state.kind === null) return 'null';
  const { kind, deviceName, retryRecordId, errorMessage, retrySucceeded, retryText, hotkeyLabel, agentMessage, approval, queued } = state;
  return JSON.stringify({ kind, deviceName, retryRecordId, errorMessage, retrySucceeded, retryText, hotkeyLabel, agentMessage, approval, queued });
}

function isKind(value: unknown): value is NotificationKind {
  return typeof value === 'string' && Object.hasOwn(TITLES, value);
}

// The state `kept` (keptCard's text, or nothing) stands for; a text that is
// none of keptCard's shows no card.
export function restoredCard(kept: string | null): NotificationState {
  let value: unknown = null;
  try {
    value = kept === null ? null : JSON.parse(kept);
  } catch {
    return INITIAL_STATE;
  }
  if (value === null || typeof value !== 'object' || !isKind((value as { kind?: unknown }).kind)) return INITIAL_STATE;
  const fields = value as Record<string, unknown>;
  const text = (key: string) => {
    const field = fields[key];
    return typeof field === 'string' ? field : null;
  };
  const kind = fields.kind as NotificationKind;
  const card: NotificationState = {
    ...INITIAL_STATE,
    kind,
    deviceName: text('deviceName'),
    retryRecordId: text('retryRecordId'),
    errorMessage: text('errorMessage') ?? '',
    retrySucceeded: fields.retrySucceeded === true,
    retryText: text('retryText'),
    hotkeyLabel: text('hotkeyLabel') ?? '',
    agentMessage: text('agentMessage') ?? '',
    approval: fields.approval ? readApprovalRequest(JSON.stringify(fields.approval)) : null,
    queued: Array.isArray(fields.queued)
      ? fields.queued.map((approval) => readApprovalRequest(JSON.stringify(approval))).filter((approval) => approval !== null)
      : [],
  };
  if (kind === 'agent-approval' && card.approval === null) return INITIAL_STATE;
  return withCountdown(card, kind, kind !== 'asr-error' || card.retryRecordId === null);
}
