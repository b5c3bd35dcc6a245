// How the notification window reads the payloads of its events.

export interface AsrFailure {
  recordId: string | null;
  errorMessage: string;
}

// A JSON text {recordId, errorMessage}, or else the whole text as a record id.
export function readAsrFailure(text: string): AsrFailure {
  try {
    const value: unknown = JSON.parse(text);
    if (value === null || typeof value !== 'object') throw new Error('not an object');
    const parsed = value as { recordId?: unknown; errorMessage?: unknown };
    return {
      recordId: typeof parsed.recordId === 'string' && parsed.recordId !== '' ? parsed.recordId : null,
      errorMessage: typeof parsed.errorMessage === 'string' ? parsed.errorMessage : '',
    };
  } catch {
    return { recordId: text === '' ? null : text, errorMessage: '' };
  }
}

const AGENT_MESSAGE_LIMIT = 160;

// Trimmed, white space runs as one space, at most 160 characters and "...".
export function normaliseAgentMessage(payload: string): string {
  const text = payload.trim().replace(/\s+/g, ' ');
  // Characters are Unicode scalar values.
  const characters = Array.from(text);
  return characters.length > AGENT_MESSAGE_LIMIT ? `${characters.slice(0, AGENT_MESSAGE_LIMIT).join('')}...` : text;
}

const GENERIC_DEVICES = new Set(['system', 'auto', 'follow_system']);

// The device name to quote in a microphone error, or null for the generic text.
export function quotedDeviceName(payload: unknown): string | null {
  const name = (typeof payload === 'string' ? payload : '').trim();
  return name === '' || GENERIC_DEVICES.has(name.toLowerCase()) ? null : name;
}

// What a voice run asks before something leaves the machine: the tool, the
// address, a web request's method, the header lines it adds and the start of
// what goes with it.
export interface ApprovalRequest {
  approvalId: string;
  tool: string;
  address: string;
  method: string;
  // "Name: value" lines; empty when it adds none.
  headers: string;
  bodyStart: string;
  // The length of the whole body, in characters.
  bodyChars: number;
}

// A JSON text {approvalId, tool, address, method?, headers?, bodyStart?, bodyChars?}; null when it is not one.
export function readApprovalRequest(text: string): ApprovalRequest | null {
  try {
    const value: unknown = JSON.parse(text);
    if (value === null || typeof value !== 'object') return null;
    const { approvalId, tool, address, method, headers, bodyStart, bodyChars } = value as Record<string, unknown>;
    if (typeof approvalId !== 'string' || approvalId === '' || typeof tool !== 'string' || typeof address !== 'string') return null;
    const start = typeof bodyStart === 'string' ? bodyStart : '';
    return {
      approvalId,
      tool,
      address,
      method: typeof method === 'string' ? method : '',
      headers: typeof headers === 'string' ? headers : '',
      bodyStart: start,
      bodyChars: typeof bodyChars === 'number' && bodyChars >= 0 ? bodyChars : Array.from(start).length,
    };
  } catch {
    return null;
  }
}
