import type { AsrConfig, CustomAsrProviderConfig } from '../../../bridge/native.generated';
import type { AppConfig } from '../../../shell/config';
import { SPEECH_PROVIDERS, type SpeechProvider } from '../../../providers/speech-providers';
import { isSignedIn } from './signed-in';

// The speech recognition services the model page offers, and the rules that
// every part of the page applies to them.

export interface PresetModel {
  id: string;
  name: string;
  recommended?: boolean;
}

export type AsrFields = 'none' | 'volcengine' | 'keyed' | 'mimo' | 'aliyun';

export interface AsrProvider extends SpeechProvider {
  fields: AsrFields;
  keyPage?: string;
  docs?: string;
  // Named in the speed test's footer as "由 {provider} 提供".
  domain?: string;
}

export const ACCOUNT_PROVIDER = 'orvane_member';

// What the provider dialog adds to the shared speech provider table.
const DIALOG: Record<string, Omit<AsrProvider, keyof SpeechProvider>> = {
  orvane_member: { fields: 'none' },
  local: { fields: 'none' },
  volcengine: { fields: 'volcengine', keyPage: 'https://console.volcengine.com/speech/new/setting/apikeys', docs: 'https://www.volcengine.com/docs/6561/1354869' },
  aliyun_qwen: { fields: 'aliyun', keyPage: 'https://bailian.console.aliyun.com/?tab=model#/api-key', docs: 'https://help.aliyun.com/zh/model-studio/real-time-speech-recognition' },
  mimo: { fields: 'mimo', keyPage: 'https://platform.xiaomimimo.com/#/console/api-keys', docs: 'https://platform.xiaomimimo.com/#/docs', domain: 'xiaomimimo.com' },
  openai_realtime: { fields: 'keyed', keyPage: 'https://platform.openai.com/api-keys', docs: 'https://platform.openai.com/docs/guides/realtime-transcription', domain: 'openai.com' },
  elevenlabs: { fields: 'keyed', keyPage: 'https://elevenlabs.io/app/settings/api-keys', docs: 'https://elevenlabs.io/docs/capabilities/speech-to-text', domain: 'elevenlabs.io' },
  stepfun: { fields: 'keyed', keyPage: 'https://platform.stepfun.com/interface-key', docs: 'https://platform.stepfun.com/docs', domain: 'stepfun.com' },
  soniox: { fields: 'keyed', keyPage: 'https://console.soniox.com', docs: 'https://soniox.com/docs', domain: 'soniox.com' },
};

// The first preset is the recommended one unless the table marks another.
function withRecommendation(presets: readonly PresetModel[]): PresetModel[] {
  const marked = presets.some((preset) => preset.recommended);
  return presets.map((preset, index) => ({ ...preset, recommended: marked ? Boolean(preset.recommended) : index === 0 }));
}

export const ASR_PROVIDERS: AsrProvider[] = SPEECH_PROVIDERS.map((provider) => ({
  ...provider,
  presets: withRecommendation(provider.presets),
  ...(DIALOG[provider.id] ?? { fields: 'none' }),
}));

// The order of the speech model menu (the table's), and of the cards (where stepfun has none).
export const ASR_ORDER = SPEECH_PROVIDERS.map((provider) => provider.id);
export const ASR_CARD_ORDER = ['orvane_member', 'local', 'volcengine', 'aliyun_qwen', 'mimo', 'openai_realtime', 'elevenlabs', 'soniox'];

export function asrProvider(id: string): AsrProvider | undefined {
  return ASR_PROVIDERS.find((provider) => provider.id === id);
}

// The keyed services whose record the page writes with their fixed endpoint.
export const FIXED_ENDPOINTS: Record<string, string> = {
  stepfun: 'https://api.stepfun.com/v1',
  soniox: 'wss://stt-rt.soniox.com/transcribe-websocket',
  elevenlabs: 'wss://api.elevenlabs.io/v1/speech-to-text/realtime',
  openai_realtime: 'wss://api.openai.com/v1/realtime',
};
export const MIMO_ENDPOINTS = { api: 'https://api.xiaomimimo.com/v1', token_plan: 'https://token-plan-cn.xiaomimimo.com/v1' } as const;

export const DEFAULT_ASR_MODELS: Record<string, string> = {
  aliyun_qwen: 'qwen3-asr-flash',
  stepfun: 'stepaudio-2.5-asr',
  soniox: 'stt-rt-v5',
  elevenlabs: 'scribe_v2_realtime',
  openai_realtime: 'gpt-realtime-whisper',
  mimo: 'mimo-v2.5-asr',
  volcengine: 'bigmodel_nostream',
};

// The record key of a service in `asr` (aliyun_qwen is stored as `aliyun`).
export type ServiceKey = 'aliyun' | 'volcengine' | 'stepfun' | 'mimo' | 'soniox' | 'elevenlabs' | 'openai_realtime';
export function recordKey(id: string): ServiceKey | null {
  if (id === 'aliyun_qwen') return 'aliyun';
  return ['volcengine', 'stepfun', 'mimo', 'soniox', 'elevenlabs', 'openai_realtime'].includes(id) ? (id as ServiceKey) : null;
}

export interface ServiceRecord {
  enabled?: boolean | null;
  api_key?: string | null;
  token_plan_api_key?: string | null;
  agent_plan_api_key?: string | null;
  app_id?: string | null;
  access_token?: string | null;
  auth_mode?: string | null;
  access_method?: string | null;
  endpoint?: string | null;
  model?: string;
}

export function serviceRecord(asr: AsrConfig | undefined, id: string): ServiceRecord | undefined {
  const key = recordKey(id);
  return key ? (asr?.[key] as ServiceRecord | undefined) : undefined;
}

// What the page acts on when the configuration has no `asr` section.
export function defaultAsr(): AsrConfig {
  return {
    provider: 'local',
    aliyun: { model: 'qwen3-asr-flash' },
    stepfun: { model: 'stepaudio-2.5-asr', endpoint: FIXED_ENDPOINTS.stepfun },
    mimo: { model: 'mimo-v2.5-asr', endpoint: MIMO_ENDPOINTS.api, access_method: 'api' },
    soniox: { model: 'stt-rt-v5', endpoint: FIXED_ENDPOINTS.soniox },
    elevenlabs: { model: 'scribe_v2_realtime', endpoint: FIXED_ENDPOINTS.elevenlabs },
    openai_realtime: { model: 'gpt-realtime-whisper', endpoint: FIXED_ENDPOINTS.openai_realtime },
    volcengine: { model: 'bigmodel_nostream' },
    custom_providers: [],
  };
}

export function asrOf(config: AppConfig): AsrConfig {
  return config.asr ?? defaultAsr();
}

const filled = (value: string | null | undefined) => Boolean(value?.trim());

export type MimoMethod = 'api' | 'token_plan';
export function mimoMethod(record: ServiceRecord | undefined): MimoMethod {
  if (record?.access_method === 'token_plan' || record?.access_method === 'api') return record.access_method;
  return record?.endpoint?.includes('token-plan') ? 'token_plan' : 'api';
}

export type VolcengineMode = 'api_key' | 'legacy' | 'agent_plan';
export function volcengineMode(stored: string | null | undefined): VolcengineMode {
  return stored === 'legacy' || stored === 'agent_plan' ? stored : 'api_key';
}
// The version a record without one opens on.
export function resolveVolcengineMode(record: ServiceRecord | undefined): VolcengineMode {
  if (record?.auth_mode) return volcengineMode(record.auth_mode);
  if (filled(record?.api_key)) return 'api_key';
  if (filled(record?.agent_plan_api_key)) return 'agent_plan';
  if (filled(record?.app_id) || filled(record?.access_token)) return 'legacy';
  return 'api_key';
}
export function volcengineHasCredentials(mode: VolcengineMode, record: ServiceRecord | undefined): boolean {
  if (mode === 'api_key') return filled(record?.api_key);
  if (mode === 'agent_plan') return filled(record?.agent_plan_api_key);
  return filled(record?.app_id) && filled(record?.access_token);
}

export function customAsr(config: AppConfig, id: string): CustomAsrProviderConfig | undefined {
  return asrOf(config).custom_providers?.find((provider) => provider.id === id);
}

export function isAsrConfigured(config: AppConfig, id: string, localReady = true): boolean {
  if (id === ACCOUNT_PROVIDER) return isSignedIn(config);
  if (id === 'local') return localReady;
  const custom = customAsr(config, id);
  if (custom) {
    return custom.enabled !== false && filled(custom.api_key) && filled(custom.endpoint) && (filled(custom.model) || (custom.models ?? []).some(filled));
  }
  const record = serviceRecord(asrOf(config), id);
  if (id === 'mimo') {
    if (record?.access_method === 'token_plan') return Boolean(record.token_plan_api_key);
    if (record?.access_method === 'api') return Boolean(record.api_key);
    return Boolean(record?.api_key) || Boolean(record?.token_plan_api_key);
  }
  if (id === 'volcengine') {
    if (!record?.auth_mode) return Boolean(record?.api_key) || Boolean(record?.agent_plan_api_key) || (Boolean(record?.app_id) && Boolean(record?.access_token));
    const mode = volcengineMode(record.auth_mode);
    if (mode === 'api_key') return Boolean(record.api_key);
    if (mode === 'agent_plan') return Boolean(record.agent_plan_api_key);
    return Boolean(record.app_id) && Boolean(record.access_token);
  }
  return Boolean(record?.api_key);
}

export function isAsrEnabled(config: AppConfig, id: string): boolean {
  if (id === ACCOUNT_PROVIDER) return isSignedIn(config);
  const asr = asrOf(config);
  if (id === 'local') return asr.local_enabled !== false;
  const custom = customAsr(config, id);
  if (custom) return custom.enabled ?? isAsrConfigured(config, id);
  const record = serviceRecord(asr, id);
  return record?.enabled ?? isAsrConfigured(config, id);
}

export function currentAsrModel(config: AppConfig, id: string): string | undefined {
  const asr = asrOf(config);
  if (id === ACCOUNT_PROVIDER) return asr.orvane_member?.model || 'orvane-asr';
  if (id === 'local') return undefined;
  const custom = customAsr(config, id);
  if (custom) return custom.model || custom.models?.[0];
  return serviceRecord(asr, id)?.model || DEFAULT_ASR_MODELS[id];
}

// The speech model's name on the model card.
export function asrModelName(config: AppConfig, id: string): string {
  if (id === 'local') return 'SenseVoice Small';
  const custom = customAsr(config, id);
  if (custom) return custom.model || custom.models?.[0] || custom.name || custom.id;
  const provider = asrProvider(id);
  const model = currentAsrModel(config, id);
  return provider?.presets.find((preset) => preset.id === model)?.name ?? model ?? provider?.presets[0]?.name ?? id;
}

// The account's fast language model works only with the account's speech recognition.
export function accountBindingBroken(config: AppConfig): boolean {
  const ai = config.ai;
  if (ai?.correction?.provider !== ACCOUNT_PROVIDER) return false;
  if ((ai.providers?.orvane_member?.model ?? 'orvane-flash') !== 'orvane-flash') return false;
  const asr = asrOf(config);
  return asr.provider !== ACCOUNT_PROVIDER || (asr.orvane_member?.model ?? 'orvane-asr') !== 'orvane-asr';
}

// A service record with the service's fixed endpoint under the stored fields.
export function withFixedEndpoint(id: string, record: ServiceRecord | undefined): ServiceRecord {
  if (id === 'mimo') return { endpoint: MIMO_ENDPOINTS.api, access_method: 'api', ...record };
  const endpoint = FIXED_ENDPOINTS[id];
  return endpoint ? { ...record, endpoint } : { ...record };
}

export function setServiceRecord(asr: AsrConfig, id: string, record: ServiceRecord): AsrConfig {
  const key = recordKey(id);
  return key ? { ...asr, [key]: record } : asr;
}

// The choice of a speech provider (and model) from the menu.
export function selectAsr(config: AppConfig, provider: string, model?: string): AppConfig {
  let asr: AsrConfig = { ...asrOf(config), provider };
  if (provider === 'local') asr.local_enabled = true;
  else if (provider === ACCOUNT_PROVIDER) asr.orvane_member = { ...asr.orvane_member, model: model ?? 'orvane-asr' };
  else if (model !== undefined) {
    const custom = asr.custom_providers?.find((entry) => entry.id === provider);
    if (custom) {
      asr.custom_providers = asr.custom_providers?.map((entry) =>
        entry.id === provider ? { ...entry, model, models: entry.models?.includes(model) ? entry.models : [...(entry.models ?? []), model] } : entry,
      );
    } else {
      asr = setServiceRecord(asr, provider, { ...withFixedEndpoint(provider, serviceRecord(asr, provider)), model });
    }
  }
  let next: AppConfig = { ...config, asr };
  if (provider === ACCOUNT_PROVIDER && isSignedIn(config)) next = bindAccountFastModel(next);
  return next;
}

// Choosing the account's speech model also makes the account's fast model the correction model.
export function bindAccountFastModel(config: AppConfig): AppConfig {
  const ai = config.ai ?? {};
  const entry = ai.providers?.orvane_member;
  if (ai.correction?.provider === ACCOUNT_PROVIDER && entry?.model === 'orvane-flash') return config;
  return {
    ...config,
    ai: {
      ...ai,
      correction: { ...ai.correction, provider: ACCOUNT_PROVIDER },
      providers: { ...ai.providers, orvane_member: { ...entry, model: 'orvane-flash' } },
    },
  };
}
