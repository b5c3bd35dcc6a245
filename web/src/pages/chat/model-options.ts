import type { AppConfig } from '../../shell/config';
import { t } from '../../i18n/translate';
import { ACCOUNT_PROVIDER } from '../model/providers/asr-table';
import { DEFAULT_EFFORT, codexProfiles, isCodexType, normalizeEffort, splitCodexModel } from '../model/providers/codex-profiles';
import { isLlmConfigured, isLlmEnabledOnPage, llmProvider, providerEntry } from '../model/providers/llm-table';
import { isSignedIn } from '../model/providers/signed-in';
import { compact } from '../model/dialog/form';

// The chat model picker's options, from the provider tables and the Codex profiles.

export interface ChatModelOption {
  id: string;
  providerId: string;
  modelId: string;
  reasoningEffort?: string;
  serviceTier?: string;
  label: string;
}
export interface ChatModelGroup {
  title: string;
  options: ChatModelOption[];
}

const PICKER_ORDER = [
  ACCOUNT_PROVIDER, 'volcengine', 'qwen', 'deepseek', 'kimi', 'minimax', 'zhipu', 'mimo', 'stepfun', 'siliconflow', 'ark_coding', 'mimo_token_plan',
  'minimax_token_plan', 'openai', 'gemini', 'claude', 'xai', 'openrouter', 'azure_openai', 'openai_compatible', 'ollama', 'lm_studio', 'local_codex', 'codex_oauth',
];

function chatOf(config: AppConfig, id: string) {
  const chat = config.ai?.chat;
  return chat?.provider?.trim() === id ? chat : undefined;
}

const option = (providerId: string, modelId: string, label = modelId): ChatModelOption => ({ id: `${providerId}:${modelId}`, providerId, modelId, label });

function codexOptions(config: AppConfig, id: string): ChatModelOption[] {
  const effort = normalizeEffort(splitCodexModel(providerEntry(config, id)?.model).effort || DEFAULT_EFFORT);
  return codexProfiles(config, id, effort, undefined, [providerEntry(config, id)?.model, chatOf(config, id)?.model]).map((profile) => ({
    ...option(id, profile.model, profile.name), reasoningEffort: profile.reasoningEffort, serviceTier: profile.serviceTier,
  }));
}

function providerOptions(config: AppConfig, id: string): ChatModelOption[] {
  const chatModel = chatOf(config, id)?.model;
  if (id === ACCOUNT_PROVIDER) {
    const presets = (llmProvider(id)?.presets ?? []).filter((preset) => preset.slot === 'advanced');
    const ids = [...new Set([...presets.map((preset) => preset.id), ...(chatModel ? [chatModel] : [])])];
    return ids.map((model) => option(id, model, model === 'orvane-pro' ? t('chat.memberAdvancedModel') : presets.find((preset) => preset.id === model)?.name ?? model));
  }
  const presets = llmProvider(id)?.presets.map((preset) => preset.id) ?? [];
  const entry = providerEntry(config, id);
  const ids = [...presets, ...(entry?.custom_models ?? []), entry?.model || presets[0], chatModel].filter((model): model is string => Boolean(model?.trim()));
  return [...new Set(ids)].map((model) => option(id, model));
}

export function chatModelGroups(config: AppConfig): ChatModelGroup[] {
  const groups: ChatModelGroup[] = [];
  for (const id of PICKER_ORDER) {
    const provider = llmProvider(id);
    if (!provider || provider.internal) continue;
    if (id === ACCOUNT_PROVIDER ? !isSignedIn(config) : !isLlmEnabledOnPage(config, id) || !isLlmConfigured(config, id)) continue;
    const options = isCodexType(id) ? codexOptions(config, id) : providerOptions(config, id);
    if (options.length) groups.push({ title: provider.name, options });
  }
  for (const custom of config.ai?.providers?.custom_providers ?? []) {
    if (!isLlmEnabledOnPage(config, custom.id) || !isLlmConfigured(config, custom.id)) continue;
    const models = [...new Set([...(custom.models ?? []), ...(custom.model ? [custom.model] : [])])].filter(Boolean);
    if (models.length) groups.push({ title: custom.name || t('chat.customProvider'), options: models.map((model) => option(custom.id, model)) });
  }
  return groups;
}

// The option id the configuration chose, or null when no chat provider is set.
export function chatSelectionId(config: AppConfig): string | null {
  const provider = config.ai?.chat?.provider?.trim();
  if (!provider || provider === 'none') return null;
  const custom = config.ai?.providers?.custom_providers?.find((entry) => entry.id === provider);
  const fallback = custom ? custom.model || custom.models?.[0] : providerEntry(config, provider)?.model || llmProvider(provider)?.presets[0]?.id;
  const model = config.ai?.chat?.model || fallback || '';
  return `${provider}:${isCodexType(provider) ? splitCodexModel(model).model : model}`;
}

// The chat model settings after a choice: effort and tier only for Codex-type providers.
export function withChatModel(config: AppConfig, chosen: ChatModelOption): AppConfig {
  const codex = isCodexType(chosen.providerId);
  const chat = compact({
    ...config.ai?.chat, provider: chosen.providerId, model: chosen.modelId,
    reasoning_effort: codex ? chosen.reasoningEffort : undefined, service_tier: codex ? chosen.serviceTier : undefined,
  });
  return { ...config, ai: { ...config.ai, chat } };
}
