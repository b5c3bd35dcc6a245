// The speech recognition services the front end knows, in their master order,
// with their preset models (the first is recommended unless one is marked).
export interface SpeechPresetModel {
  id: string;
  name: string;
  recommended?: boolean;
}

export interface SpeechProvider {
  id: string;
  name: string;
  presets: SpeechPresetModel[];
}

export const SPEECH_PROVIDERS: readonly SpeechProvider[] = [
  { id: 'orvane_member', name: 'Orvane', presets: [{ id: 'orvane-asr', name: 'Orvane语音识别模型' }] },
  { id: 'local', name: 'SenseVoice Small', presets: [] },
  { id: 'volcengine', name: '火山引擎', presets: [{ id: 'bigmodel_nostream', name: '豆包流式语音识别模型 2.0' }] },
  {
    id: 'aliyun_qwen',
    name: '阿里云',
    presets: [
      { id: 'fun-asr-realtime', name: 'fun-asr-realtime', recommended: true },
      { id: 'qwen3-asr-flash', name: 'qwen3-asr-flash-realtime' },
      { id: 'fun-asr-flash-2026-06-15', name: 'fun-asr-flash-2026-06-15' },
    ],
  },
  { id: 'mimo', name: '小米 MiMo', presets: [{ id: 'mimo-v2.5-asr', name: 'mimo-v2.5-asr' }] },
  { id: 'openai_realtime', name: 'OpenAI', presets: [{ id: 'gpt-realtime-whisper', name: 'GPT-Realtime-Whisper' }] },
  {
    id: 'elevenlabs',
    name: 'ElevenLabs',
    presets: [
      { id: 'scribe_v2_realtime', name: 'Scribe v2 Realtime', recommended: true },
      { id: 'scribe_v2', name: 'Scribe v2' },
    ],
  },
  { id: 'stepfun', name: '阶跃星辰', presets: [{ id: 'stepaudio-2.5-asr', name: 'stepaudio-2.5-asr' }] },
  { id: 'soniox', name: 'Soniox', presets: [{ id: 'stt-rt-v5', name: 'Soniox Real-time' }] },
];

export function speechProvider(id: string): SpeechProvider | undefined {
  return SPEECH_PROVIDERS.find((provider) => provider.id === id);
}

// The name of a service's model: its preset's name, else the service's first preset's name.
export function speechPresetName(providerId: string, modelId: string | null | undefined): string | null {
  const presets = speechProvider(providerId)?.presets ?? [];
  return (presets.find((preset) => preset.id === modelId) ?? presets[0])?.name ?? null;
}
