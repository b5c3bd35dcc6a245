import type { AiProviderConfig } from '../../bridge/native.generated';
import type { AppConfig } from '../../shell/config';

// Whether a language-model provider can serve a slot: it is chosen (not
// "none"), switched on and configured. Pages that depend on a model show their
// warning card while this fails.

// The language-model provider table, in card order.
export const LLM_PROVIDER_IDS = [
  'orvane_member', 'volcengine', 'qwen', 'deepseek', 'kimi', 'minimax', 'zhipu', 'mimo', 'stepfun', 'siliconflow',
  'ark_coding', 'mimo_token_plan', 'minimax_token_plan', 'openai', 'gemini', 'claude', 'xai', 'openrouter',
  'azure_openai', 'openai_compatible', 'ollama', 'lm_studio', 'local_codex', 'codex_oauth', 'custom_api',
] as const;

const ALWAYS_CONFIGURED = new Set(['local_codex', 'codex_oauth', 'ollama', 'lm_studio']);
const OFF_UNLESS_ENABLED = new Set(['ollama', 'lm_studio', 'local_codex', 'codex_oauth']);
const WITH_LEGACY_KEY = new Set(['volcengine', 'openai', 'zhipu', 'deepseek', 'qwen', 'kimi', 'minimax', 'openai_compatible']);

const filled = (text: string | null | undefined) => (text ?? '').trim() !== '';

function providerEntry(config: AppConfig, id: string): AiProviderConfig | undefined {
  const providers = config.ai?.providers as Record<string, unknown> | null | undefined;
  return (providers?.[id] ?? undefined) as AiProviderConfig | undefined;
}

function arkKey(entry: AiProviderConfig | undefined): string | null | undefined {
  const stored = entry?.ark_plan?.access_method;
  const method =
    stored === 'agent_plan' || stored === 'coding_plan' ? stored : (entry?.endpoint ?? '').includes('/api/coding/') ? 'coding_plan' : 'agent_plan';
  return method === 'coding_plan' ? entry?.ark_plan?.coding_plan_api_key : entry?.ark_plan?.agent_plan_api_key;
}

function isConfigured(config: AppConfig, id: string, entry: AiProviderConfig | undefined): boolean {
  if (id === 'orvane_member') return Boolean(config.auth?.user);
  if (ALWAYS_CONFIGURED.has(id)) return true;
  if (WITH_LEGACY_KEY.has(id)) {
    return filled(entry?.api_key) || filled((config as Record<string, unknown>)[`corrector_${id}_api_key`] as string | undefined);
  }
  if (id === 'ark_coding') return filled(arkKey(entry)) || filled(entry?.api_key);
  if (id === 'azure_openai') return filled(entry?.api_key) && filled(entry?.endpoint);
  if (id === 'custom_api') return filled(entry?.endpoint);
  return filled(entry?.api_key);
}

export function isProviderUsable(config: AppConfig, id: string | null | undefined): boolean {
  if (!id || id === 'none') return false;
  const custom = config.ai?.providers?.custom_providers?.find((provider) => provider.id === id);
  if (custom) {
    const configured = filled(custom.endpoint);
    return configured && (custom.enabled ?? configured);
  }
  if (!(LLM_PROVIDER_IDS as readonly string[]).includes(id)) return false;
  if (id === 'orvane_member') return Boolean(config.auth?.user);
  const entry = providerEntry(config, id);
  const configured = isConfigured(config, id, entry);
  const enabled = entry?.enabled ?? (OFF_UNLESS_ENABLED.has(id) ? false : configured);
  return configured && enabled;
}

export function anyTableProviderUsable(config: AppConfig): boolean {
  return LLM_PROVIDER_IDS.some((id) => isProviderUsable(config, id));
}
