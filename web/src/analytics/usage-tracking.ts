import { invoke, listen } from '../bridge/bridge';
import type { TranscriptionRecord } from '../bridge/native.generated';
import { analytics, hasMark, localDate } from './analytics-client';

const ACTIVE_INTERVAL_MS = 300_000;

// A query whose failure counts as no answer.
async function query<T>(call: () => Promise<T>): Promise<T | undefined> {
  try {
    return await call();
  } catch {
    return undefined;
  }
}

export async function trackUserActive(): Promise<void> {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem('analytics_user_active');
  } catch {
    stored = null;
  }
  if (stored === localDate()) return;
  const history = await query(() => invoke('get_transcriptions'));
  const extra: Record<string, unknown> = {};
  if (history) {
    extra.total_duration_ms = history.records
      .filter((record) => record.status !== 'error')
      .reduce((sum, record) => sum + record.duration_ms, 0);
  }
  await analytics.sendEvent('user_active', extra);
}

function hotkeyText(keys: string[] | undefined): string {
  return keys && keys.length > 0 ? keys.join('+') : 'Unknown';
}

export async function trackUserUsed(recordingMode?: string): Promise<void> {
  const mode = recordingMode ?? (await query(() => invoke('get_current_recording_mode'))) ?? 'Unknown';
  const triggerType = (await query(() => invoke('get_last_trigger_source'))) === 'mouse' ? 'mouse' : 'keyboard';
  const config = await query(() => invoke('get_config'));
  const hotkey =
    triggerType === 'mouse'
      ? 'Middle Mouse Button'
      : hotkeyText((mode === 'Toggle' ? config?.freemode_hotkey : config?.recording_hotkey)?.keys);
  const language = config?.language ?? undefined;
  await analytics.sendEvent('user_used', {
    recording_mode: mode,
    hotkey,
    trigger_type: triggerType,
    language,
    model_type: language ? 'sensevoice-small' : undefined,
  });
  if (hasMark('ai_correction_enabled')) return;
  if ((await query(() => invoke('check_ai_correction_status'))) === true) {
    await analytics.sendEvent('ai_correction_enabled');
  }
}

function voiceAssistantExtra(record: TranscriptionRecord): Record<string, unknown> {
  const extra: Record<string, unknown> = { duration_ms: record.ai_duration_ms, model: record.ai_model };
  if (record.ai_token_usage) {
    extra.input_tokens = record.ai_token_usage.prompt_tokens;
    extra.output_tokens = record.ai_token_usage.completion_tokens;
  }
  return extra;
}

let trackingStarted = false;

// Starts once per window life and is never stopped.
export function initUsageTracking(): void {
  if (trackingStarted) return;
  trackingStarted = true;
  void analytics.init();
  void trackUserActive();
  setInterval(() => void trackUserActive(), ACTIVE_INTERVAL_MS);
  listen('transcription-added', ({ payload }) => {
    if (payload.record_type === 'voice_assistant') {
      void analytics.sendEvent('user_voice_assistant', voiceAssistantExtra(payload));
    }
  }).catch((error: unknown) => console.error('[Analytics] Failed to listen for transcriptions:', error));
}
