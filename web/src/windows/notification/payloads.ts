// How the notification window reads the payloads of its events.

export interface AsrFailure {
  recordId: string | null;
  errorMessage: string;
}

// A JSON text {recordId, errorMessage}, or else the whole text as a record id.
export function readAsrFailure(payload: unknown): AsrFailure {
  const text = typeof payload === 'string' ? payload : '';
  try {
    const parsed = JSON.parse(text) as { recordId?: unknown; errorMessage?: unknown };
    if (parsed === null || typeof parsed !== 'object') throw new Error('not an object');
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
export function normaliseAgentMessage(payload: unknown): string {
  const text = (typeof payload === 'string' ? payload : '').trim().replace(/\s+/g, ' ');
  const characters = [...text];
  return characters.length > AGENT_MESSAGE_LIMIT ? `${characters.slice(0, AGENT_MESSAGE_LIMIT).join('')}...` : text;
}

const GENERIC_DEVICES = new Set(['system', 'auto', 'follow_system']);

// The device name to quote in a microphone error, or null for the generic text.
export function quotedDeviceName(payload: unknown): string | null {
  const name = (typeof payload === 'string' ? payload : '').trim();
  return name === '' || GENERIC_DEVICES.has(name.toLowerCase()) ? null : name;
}
