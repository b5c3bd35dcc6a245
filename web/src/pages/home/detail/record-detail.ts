import type { TranscriptionRecord } from '../../../bridge/native.generated';
import type { TranslationKey } from '../../../i18n/translate';
import { speechPresetName } from '../../../providers/speech-providers';
import { isAssistantRecord, recordStatus } from '../record-fields';

export interface TextBlock {
  label: TranslationKey;
  text?: string;
  // A status in place of a text: its title and hint.
  status?: [TranslationKey, TranslationKey];
}

const present = (text: string | null | undefined): text is string => (text ?? '') !== '';

// The stages of a dictation's text, recognised to final, each where it exists.
export function dictationBlocks(record: TranscriptionRecord): TextBlock[] {
  const status = recordStatus(record);
  const blocks: TextBlock[] = [];
  if (status === 'empty') {
    blocks.push({ label: 'transcription.history.recognitionResult', status: ['transcription.history.emptyVoiceInput', 'transcription.history.emptyVoiceInputHint'] });
  } else if (status === 'error') {
    blocks.push({ label: 'transcription.history.recognitionResult', status: ['transcription.history.errorVoiceInput', 'transcription.history.errorVoiceInputHint'] });
  } else {
    blocks.push({ label: 'transcription.history.originalText', text: present(record.original_text) ? record.original_text : record.text });
  }
  if (present(record.normalized_text)) blocks.push({ label: 'transcription.history.afterNormalization', text: record.normalized_text });
  if (present(record.ai_corrected_text)) blocks.push({ label: 'transcription.history.afterAiCorrection', text: record.ai_corrected_text });
  const latest = [record.ai_corrected_text, record.normalized_text, record.original_text, record.text].find(present);
  if (status === 'success' && record.text !== latest) blocks.push({ label: 'transcription.history.finalText', text: record.text });
  return blocks;
}

const counts = (ms: number | null | undefined): ms is number => typeof ms === 'number' && Number.isFinite(ms) && ms > 0;

export function secondsText(ms: number): string {
  const seconds = ms / 1000;
  return `${seconds < 0.1 ? seconds.toFixed(2) : seconds.toFixed(1)}s`;
}

// The local model by its one name; a service's model by its preset; nothing for an unknown service.
function speechModelName(provider: string | null | undefined, model: string | null | undefined): string | null {
  if (provider === 'local') return model === 'sensevoice' ? 'SenseVoice Small' : null;
  return provider ? speechPresetName(provider, model) : null;
}

export interface UsageEntry {
  label: TranslationKey;
  text: string;
  tooltip: string;
}

function entry(label: TranslationKey, name: string | null, ms: number | null): UsageEntry | null {
  const time = ms === null ? null : secondsText(ms);
  const parts = [name, time].filter((part): part is string => part !== null && part !== '');
  if (parts.length === 0) return null;
  return { label, text: parts.join(' · '), tooltip: parts.join(' · ') };
}

const ACCOUNT_MODELS = new Set(['orvane-flash', 'orvane-pro', 'orvane-member-input', 'orvane-member-assistant']);

export interface UsageRow {
  entries: UsageEntry[];
  tokens: { input: number; output: number } | null;
  credits: number | null;
}

// The models and times of a record; null when it has none to show.
export function usageRow(record: TranscriptionRecord): UsageRow | null {
  const assistant = isAssistantRecord(record);
  const asrMs = counts(record.asr_duration_ms) ? record.asr_duration_ms : null;
  let aiMs = counts(record.ai_duration_ms) ? record.ai_duration_ms : null;
  // A dictation's correction time is counted from the end of recognition.
  if (!assistant && aiMs !== null && asrMs !== null && aiMs > asrMs) aiMs -= asrMs;
  const entries = [
    entry('transcription.history.asrDurationLabel', speechModelName(record.asr_provider, record.asr_model), asrMs),
    entry('transcription.history.llmDurationLabel', record.ai_model ?? null, aiMs),
  ].filter((value): value is UsageEntry => value !== null);
  const usage = record.ai_token_usage;
  if (!usage && entries.length === 0) return null;
  const accountModel = ACCOUNT_MODELS.has(record.ai_model ?? '');
  return {
    entries,
    tokens: usage && !accountModel ? { input: usage.prompt_tokens, output: usage.completion_tokens } : null,
    credits: usage && accountModel && assistant && typeof usage.credits === 'number' ? usage.credits : null,
  };
}
