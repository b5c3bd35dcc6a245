import type { AiProviderConfig, AiProviders, CustomProvider } from '../../../bridge/native.generated';
import type { AppConfig } from '../../../shell/config';
import { ACCOUNT_PROVIDER, type PresetModel } from './asr-table';
import { isSignedIn } from './signed-in';

// The language-model services of the model page and their rules.

export interface LlmProvider {
  id: string;
  name: string;
  endpoint?: string;
  path?: string;
  presets: (PresetModel & { slot?: 'fast' | 'advanced' })[];
  // The dialog's fields: account (none), the usual key/endpoint/model, Azure's API version too,
  // or the Codex controls (runtime-only: the advanced model and the chat, never the fast model).
  fields: 'account' | 'standard' | 'azure' | 'codex';
  // Codex providers: the authorisation mode every Codex command carries.
  codexAuthMode?: 'system' | 'managed';
  keyPage?: string;
  docs?: string;
  // Drawn in one colour in either look.
  monochrome?: boolean;
  // Listed in the table but without a card or a menu group.
  internal?: boolean;
}

const p = (id: string, recommended = false, name = id): PresetModel => ({ id, name, recommended });
const MINIMAX = [p('MiniMax-M3', true), p('MiniMax-M2.7'), p('MiniMax-M2.7-highspeed'), p('MiniMax-M2.5'), p('MiniMax-M2.5-highspeed'), p('MiniMax-M2')];

export const LLM_PROVIDERS: LlmProvider[] = [
  {
    id: ACCOUNT_PROVIDER, name: 'Orvane', endpoint: 'https://api.orvane.app', path: '/v1/chat/completions', fields: 'account',
    presets: [{ ...p('orvane-flash', true, 'Orvane极速大模型'), slot: 'fast' }, { ...p('orvane-pro', true, 'Orvane高级大模型'), slot: 'advanced' }],
  },
  {
    id: 'volcengine', name: '火山引擎', endpoint: 'https://ark.cn-beijing.volces.com/api/v3', path: '/chat/completions', fields: 'standard',
    presets: [p('doubao-seed-2-0-mini-260428', true), p('doubao-seed-2-1-turbo-260628', true), p('doubao-seed-2-1-pro-260628'), p('doubao-seed-2-0-lite-260428')],
    keyPage: 'https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey', docs: 'https://www.volcengine.com/docs/82379/1330310',
  },
  {
    id: 'qwen', name: '通义千问', endpoint: 'https://dashscope.aliyuncs.com/compatible-mode/v1', path: '/chat/completions', fields: 'standard',
    presets: [p('qwen3.6-flash', true), p('qwen3.7-plus'), p('qwen3.7-max')], keyPage: 'https://bailian.console.aliyun.com/?tab=model#/api-key',
  },
  {
    id: 'deepseek', name: 'DeepSeek', endpoint: 'https://api.deepseek.com/v1', path: '/chat/completions', fields: 'standard',
    presets: [p('deepseek-v4-flash', true), p('deepseek-v4-pro')], keyPage: 'https://platform.deepseek.com/api_keys',
  },
  {
    id: 'kimi', name: 'Kimi', endpoint: 'https://api.moonshot.cn/v1', path: '/chat/completions', fields: 'standard',
    presets: [p('kimi-k2.6', true), p('kimi-k2.5')], keyPage: 'https://platform.moonshot.cn/console/api-keys',
  },
  { id: 'minimax', name: 'MiniMax', endpoint: 'https://api.minimaxi.com/v1', path: '/chat/completions', fields: 'standard', presets: MINIMAX, keyPage: 'https://platform.minimaxi.com/user-center/basic-information/interface-key' },
  {
    id: 'zhipu', name: '智谱', endpoint: 'https://open.bigmodel.cn/api/paas/v4', path: '/chat/completions', fields: 'standard',
    presets: [p('glm-5.2', true), p('glm-5-turbo')], keyPage: 'https://open.bigmodel.cn/usercenter/apikeys',
  },
  { id: 'mimo', name: '小米 MiMo', endpoint: 'https://api.xiaomimimo.com/v1', path: '/chat/completions', fields: 'standard', presets: [p('mimo-v2.5', true)], keyPage: 'https://platform.xiaomimimo.com/#/console/api-keys' },
  { id: 'stepfun', name: '阶跃星辰', endpoint: 'https://api.stepfun.com/v1', path: '/chat/completions', fields: 'standard', presets: [p('step-3.7-flash', true)], keyPage: 'https://platform.stepfun.com/interface-key', monochrome: true },
  { id: 'siliconflow', name: '硅基流动', endpoint: 'https://api.siliconflow.cn/v1', path: '/chat/completions', fields: 'standard', presets: [p('deepseek-ai/DeepSeek-V3.2', true)], keyPage: 'https://cloud.siliconflow.cn/account/ak' },
  {
    id: 'ark_coding', name: '火山方舟 Agent/Coding Plan', endpoint: 'https://ark.cn-beijing.volces.com/api/plan/v3', path: '/chat/completions', fields: 'standard',
    presets: [p('doubao-seed-2.0-mini', true), p('doubao-seed-2.1-turbo', true), p('doubao-seed-2.0-lite')],
  },
  { id: 'mimo_token_plan', name: '小米 MiMo Token Plan', endpoint: 'https://token-plan-cn.xiaomimimo.com/v1', path: '/chat/completions', fields: 'standard', presets: [p('mimo-v2.5', true)] },
  { id: 'minimax_token_plan', name: 'MiniMax Token Plan', endpoint: 'https://api.minimaxi.com/v1', path: '/chat/completions', fields: 'standard', presets: MINIMAX },
  { id: 'openai', name: 'OpenAI', endpoint: 'https://api.openai.com/v1', path: '/responses', fields: 'standard', presets: [p('gpt-5.4-mini', true), p('gpt-5.5')], keyPage: 'https://platform.openai.com/api-keys', monochrome: true },
  {
    id: 'gemini', name: 'Gemini', endpoint: 'https://generativelanguage.googleapis.com/v1beta', path: '/models/{model}:generateContent', fields: 'standard',
    presets: [p('gemini-3.5-flash', true), p('gemini-3.1-flash-lite'), p('gemini-3.1-pro-preview')], keyPage: 'https://aistudio.google.com/apikey',
  },
  { id: 'claude', name: 'Claude', endpoint: 'https://api.anthropic.com/v1', path: '/messages', fields: 'standard', presets: [p('claude-opus-4-8')], keyPage: 'https://console.anthropic.com/settings/keys' },
  { id: 'xai', name: 'xAI (Grok)', endpoint: 'https://api.x.ai/v1', path: '/chat/completions', fields: 'standard', presets: [p('grok-4.5', true)], keyPage: 'https://console.x.ai' },
  { id: 'openrouter', name: 'OpenRouter', endpoint: 'https://openrouter.ai/api/v1', path: '/chat/completions', fields: 'standard', presets: [], keyPage: 'https://openrouter.ai/keys' },
  { id: 'azure_openai', name: 'Azure OpenAI', path: '/openai/deployments/{deployment}/chat/completions', fields: 'azure', presets: [] },
  { id: 'openai_compatible', name: 'OpenAI 兼容', endpoint: 'https://api.example.com/v1', path: '/chat/completions', fields: 'standard', presets: [], monochrome: true },
  { id: 'ollama', name: 'Ollama', endpoint: 'http://localhost:11434', path: '/api/chat', fields: 'standard', presets: [], monochrome: true },
  { id: 'lm_studio', name: 'LM Studio', endpoint: 'http://localhost:1234/v1', path: '/chat/completions', fields: 'standard', presets: [], monochrome: true },
  { id: 'local_codex', name: '本机 Codex', fields: 'codex', codexAuthMode: 'system', presets: [] },
  { id: 'codex_oauth', name: 'Codex OAuth', fields: 'codex', codexAuthMode: 'managed', presets: [] },
  { id: 'custom_api', name: '自定义 API', fields: 'standard', presets: [], internal: true },
];

export const ARK_METHODS = {
  agent_plan: { endpoint: 'https://ark.cn-beijing.volces.com/api/plan/v3', page: 'https://www.volcengine.com/activity/agentplan' },
  coding_plan: { endpoint: 'https://ark.cn-beijing.volces.com/api/coding/v3', page: 'https://www.volcengine.com/activity/codingplan' },
} as const;
export type ArkMethod = keyof typeof ARK_METHODS;

export function llmProvider(id: string): LlmProvider | undefined {
  return LLM_PROVIDERS.find((provider) => provider.id === id);
}

type BuiltInId = Exclude<keyof AiProviders, 'custom_providers' | 'orvane' | 'orvane_member' | 'kestova_member'>;
export function providerEntry(config: AppConfig, id: string): AiProviderConfig | undefined {
  return config.ai?.providers?.[id as BuiltInId] ?? undefined;
}
export function customLlm(config: AppConfig, id: string): CustomProvider | undefined {
  return config.ai?.providers?.custom_providers?.find((provider) => provider.id === id);
}

const filled = (value: string | null | undefined) => Boolean(value?.trim());
const LEGACY_KEYS: Record<string, keyof AppConfig> = {
  volcengine: 'corrector_volcengine_api_key',
  openai: 'corrector_openai_api_key',
  zhipu: 'corrector_zhipu_api_key',
  deepseek: 'corrector_deepseek_api_key',
  qwen: 'corrector_qwen_api_key',
  kimi: 'corrector_kimi_api_key',
  minimax: 'corrector_minimax_api_key',
  openai_compatible: 'corrector_openai_compatible_api_key',
};
const ALWAYS_CONFIGURED = ['local_codex', 'codex_oauth', 'ollama', 'lm_studio'];
// Providers that stay off until switched on.
const OPT_IN = ['ollama', 'lm_studio', 'local_codex', 'codex_oauth'];

export function arkMethod(entry: AiProviderConfig | undefined): ArkMethod {
  const stored = entry?.ark_plan?.access_method;
  if (stored === 'agent_plan' || stored === 'coding_plan') return stored;
  return entry?.endpoint?.includes('/api/coding/') ? 'coding_plan' : 'agent_plan';
}

export function isListed(id: string, available: string[]): boolean {
  const provider = llmProvider(id);
  if (!provider || provider.internal) return false;
  return available.length === 0 || available.includes(id);
}

export function isLlmConfigured(config: AppConfig, id: string): boolean {
  if (id === ACCOUNT_PROVIDER) return isSignedIn(config);
  if (ALWAYS_CONFIGURED.includes(id)) return true;
  const custom = customLlm(config, id);
  if (custom) return filled(custom.endpoint);
  const entry = providerEntry(config, id);
  const legacy = LEGACY_KEYS[id];
  if (legacy) return Boolean(entry?.api_key) || Boolean(config[legacy]);
  if (id === 'ark_coding') {
    const method = arkMethod(entry);
    const methodKey = method === 'agent_plan' ? entry?.ark_plan?.agent_plan_api_key : entry?.ark_plan?.coding_plan_api_key;
    return Boolean(methodKey) || Boolean(entry?.api_key);
  }
  if (id === 'azure_openai') return Boolean(entry?.api_key) && Boolean(entry?.endpoint);
  if (id === 'custom_api') return Boolean(entry?.endpoint);
  return Boolean(entry?.api_key);
}

// Enabled as the page's menus and cards see it.
export function isLlmEnabledOnPage(config: AppConfig, id: string): boolean {
  if (id === ACCOUNT_PROVIDER) return isSignedIn(config);
  const custom = customLlm(config, id);
  if (custom) return custom.enabled ?? isLlmConfigured(config, id);
  const entry = providerEntry(config, id);
  if (OPT_IN.includes(id)) return entry?.enabled === true;
  return entry?.enabled !== false && isLlmConfigured(config, id);
}

// Enabled as the dialog's switch shows it.
export function isLlmEnabledInDialog(config: AppConfig, id: string): boolean {
  if (id === ACCOUNT_PROVIDER) return isSignedIn(config);
  const custom = customLlm(config, id);
  if (custom) return custom.enabled ?? isLlmConfigured(config, id);
  const stored = providerEntry(config, id)?.enabled;
  if (stored !== undefined && stored !== null) return stored;
  return OPT_IN.includes(id) ? false : isLlmConfigured(config, id);
}

// The readiness test other pages apply to a chosen provider id.
export function isLlmUsable(config: AppConfig, id: string | null | undefined): boolean {
  return Boolean(id) && id !== 'none' && isLlmEnabledInDialog(config, id as string) && isLlmConfigured(config, id as string);
}

export function isKeyOptional(id: string, config: AppConfig): boolean {
  return ['ollama', 'lm_studio', 'local_codex', 'codex_oauth'].includes(id) || Boolean(customLlm(config, id));
}

export type SlotState = 'disabled' | 'configured' | 'unconfigured';
export function slotState(provider: string | null | undefined): SlotState {
  if (provider === 'none') return 'disabled';
  return provider ? 'configured' : 'unconfigured';
}

// The models a provider offers in a menu: presets, then user-added ones, then the stored model.
export function providerModels(config: AppConfig, id: string, extra: (string | null | undefined)[] = []): PresetModel[] {
  const custom = customLlm(config, id);
  if (custom) return (custom.models ?? []).map((model) => ({ id: model, name: model }));
  const provider = llmProvider(id);
  const entry = providerEntry(config, id);
  const models: PresetModel[] = [...(provider?.presets ?? [])];
  for (const model of [...(entry?.custom_models ?? []), entry?.model, ...extra]) {
    if (model && !models.some((known) => known.id === model)) models.push({ id: model, name: model });
  }
  return models;
}

// The model a provider uses for the fast slot.
export function currentLlmModel(config: AppConfig, id: string): string | undefined {
  const custom = customLlm(config, id);
  if (custom) return custom.model || custom.models?.[0] || undefined;
  if (id === ACCOUNT_PROVIDER) return config.ai?.providers?.orvane_member?.model || 'orvane-flash';
  return providerEntry(config, id)?.model || llmProvider(id)?.presets[0]?.id;
}

export function llmModelName(config: AppConfig, id: string, model = currentLlmModel(config, id)): string {
  const custom = customLlm(config, id);
  if (custom) return model || custom.name || custom.id;
  const provider = llmProvider(id);
  return provider?.presets.find((preset) => preset.id === model)?.name ?? model ?? provider?.name ?? id;
}

export interface OpenRouterEndpointInfo {
  tag: string;
  provider_name?: string | null;
  latency_last_30m?: { p50: number | null } | null;
  throughput_last_30m?: { p50: number | null } | null;
}

function plainNumber(value: number, decimals: number): string {
  if (Number.isInteger(value)) return String(value);
  return value.toLocaleString('en-US', { maximumFractionDigits: decimals });
}

// How an OpenRouter endpoint is named in the route select.
export function openRouterLabel(endpoint: OpenRouterEndpointInfo): string {
  const tag = endpoint.tag;
  let provider: string;
  if (tag.startsWith('google-vertex')) provider = 'Google Vertex';
  else if (tag.startsWith('google-ai-studio')) provider = 'Google AI Studio';
  else if (endpoint.provider_name?.trim()) provider = endpoint.provider_name;
  else provider = tag.split(/[/:_-]/).filter(Boolean).map((piece) => piece.charAt(0).toUpperCase() + piece.slice(1)).join(' ');
  const latency = endpoint.latency_last_30m?.p50;
  const throughput = endpoint.throughput_last_30m?.p50;
  return [
    provider,
    typeof latency === 'number' ? `${plainNumber(latency, 2)}s` : '',
    typeof throughput === 'number' ? `${plainNumber(Math.round(throughput), 0)} tok/s` : '',
  ].filter(Boolean).join(' · ');
}
