import type { TranscriptionRecord } from '../../bridge/native.generated';

export const isAssistantRecord = (record: TranscriptionRecord) => record.record_type === 'voice_assistant';
export const recordStatus = (record: TranscriptionRecord) => record.status ?? 'success';

// Labels the assistant gives a request that came without words of its own.
const DEFAULT_INSTRUCTIONS = new Set(['zov', '帮我回复', 'Compose for Me', 'Help Me Say', 'AI Reply', 'AI Draft']);

// What the user said to the assistant; a default label only on a cancelled request.
export function voiceInstruction(record: TranscriptionRecord): string | null {
  if (!isAssistantRecord(record)) return null;
  const text = (record.voice_instruction ?? '').trim();
  if (!text || (DEFAULT_INSTRUCTIONS.has(text) && record.status !== 'cancelled')) return null;
  return text;
}

export function screenshotPaths(record: TranscriptionRecord): string[] {
  const paths = [record.screenshot_path ?? '', ...(record.screenshot_paths ?? [])].map((path) => path.trim());
  return [...new Set(paths.filter((path) => path !== ''))];
}
