import type { AppConfig } from '../../shell/config';

// The older flat correction keys that the native side still reads: a provider
// that is available, and a model, an endpoint and a time-out for each service.

export const FALLBACK_AI_PROVIDERS = ['volcengine', 'openai', 'zhipu', 'deepseek', 'qwen', 'kimi', 'openai_compatible', 'ollama'];

const DEFAULTS: Partial<Record<keyof AppConfig, string | number>> = {
  corrector_timeout_secs: 15,
  corrector_volcengine_model: 'doubao-seed-1-8-251228',
  corrector_openai_model: 'gpt-5.4-mini',
  corrector_zhipu_model: 'glm-5.2',
  corrector_deepseek_model: 'deepseek-v4-flash',
  corrector_qwen_model: 'qwen3.6-flash',
  corrector_ollama_model: 'llama3.2',
  corrector_kimi_model: 'moonshot-v1-8k',
  corrector_openai_compatible_model: 'gpt-4o-mini',
  corrector_volcengine_endpoint: 'https://ark.cn-beijing.volces.com/api/v3',
  corrector_openai_endpoint: 'https://api.openai.com/v1',
  corrector_zhipu_endpoint: 'https://open.bigmodel.cn/api/paas/v4',
  corrector_deepseek_endpoint: 'https://api.deepseek.com/v1',
  corrector_qwen_endpoint: 'https://dashscope.aliyuncs.com/compatible-mode/v1',
  corrector_ollama_endpoint: 'http://localhost:11434',
  corrector_kimi_endpoint: 'https://api.moonshot.cn/v1',
  corrector_openai_compatible_endpoint: 'https://openrouter.ai/api/v1',
};

function pickProvider(current: string | null | undefined, available: string[]): string | null | undefined {
  if (current) {
    if (available.length === 0 || available.includes(current)) return current;
    return available.includes('openai') ? 'openai' : available[0];
  }
  if (available.includes('openai')) return 'openai';
  if (available.includes('volcengine')) return 'volcengine';
  return available[0] ?? 'openai';
}

// The configuration with the legacy keys filled; the same object when nothing changed.
export function upkeepCorrectionKeys(config: AppConfig, available: string[]): AppConfig {
  const next: Record<string, unknown> = { ...config };
  let changed = false;
  const provider = pickProvider(config.corrector_provider, available);
  if (provider !== config.corrector_provider) {
    next.corrector_provider = provider;
    changed = true;
  }
  for (const [key, value] of Object.entries(DEFAULTS)) {
    if (next[key] === undefined || next[key] === null) {
      next[key] = value;
      changed = true;
    }
  }
  return changed ? (next as AppConfig) : config;
}
