import type { AiProviderConfig, CodexNetworkSettings, InputAssistantSettings } from '../../../bridge/native.generated';
import type { AppConfig } from '../../../shell/config';
import { compact, type ProviderForm } from '../dialog/form';
import { llmProvider, providerEntry } from './llm-table';

// The Codex providers' model profiles and their stored form: the model value
// "name:effort", the reasoning effort, the service tier a model gets, the
// profile list of the dialog, the advanced-model menu and the chat picker.

export const CODEX_PRESET_MODELS = ['gpt-5.6-sol', 'gpt-5.6-terra', 'gpt-5.6-luna', 'gpt-5.5'];
export const REASONING_EFFORTS = ['low', 'medium', 'high', 'xhigh'];
export const DEFAULT_EFFORT = 'low';
export const DEFAULT_CODEX_PROXY = 'http://127.0.0.1:7897';
export const CODEX_NO_PROXY = '127.0.0.1,localhost';
// Providers whose chat settings carry an effort and a tier ("codex" is an older id of the local one).
const CODEX_TYPE_IDS = ['local_codex', 'codex', 'codex_oauth'];

export type CodexProxyMode = 'auto' | 'manual' | 'disabled';

export interface CodexModelProfile {
  id: string;
  model: string;
  reasoningEffort: string;
  name: string;
  recommended: boolean;
  isCustom: boolean;
  isLegacy: boolean;
  serviceTier?: string;
}

export function codexAuthMode(id: string): 'system' | 'managed' | undefined {
  return llmProvider(id)?.codexAuthMode;
}
export function isCodexProvider(id: string | null | undefined): boolean {
  return Boolean(id && codexAuthMode(id));
}
export function isCodexType(id: string | null | undefined): boolean {
  return Boolean(id && CODEX_TYPE_IDS.includes(id));
}

// A stored effort as the controls use it: trimmed, lower case, "off" and "disabled" are "none".
export function normalizeEffort(value: string | null | undefined): string {
  const effort = (value ?? '').trim().toLowerCase();
  return effort === 'off' || effort === 'disabled' ? 'none' : effort;
}

// "gpt-5.5:high" is the model "gpt-5.5" with effort "high"; a value without a
// colon after its first character is a bare model name.
export function splitCodexModel(value: string | null | undefined): { model: string; effort: string } {
  const text = value ?? '';
  const colon = text.indexOf(':');
  if (colon <= 0) return { model: text.trim(), effort: '' };
  return { model: text.slice(0, colon).trim(), effort: text.slice(colon + 1).trim().toLowerCase() };
}

export function joinCodexModel(model: string, effort: string): string {
  return `${model}:${effort || DEFAULT_EFFORT}`;
}

// "priority" for gpt-5.4 and later ("gpt-5.4-mini", "gpt-5.5", "gpt-6"), no tier otherwise.
export function codexServiceTier(model: string | null | undefined): string | undefined {
  const match = /^gpt-(\d+)(?:\.(\d+))?(?:[.-]|$)/.exec((model ?? '').trim().toLowerCase());
  if (!match) return undefined;
  const major = Number(match[1]);
  const minor = match[2] === undefined ? undefined : Number(match[2]);
  return major > 5 || (major === 5 && minor !== undefined && minor >= 4) ? 'priority' : undefined;
}

export function profileId(model: string, effort: string, tier: string | undefined): string {
  return JSON.stringify([model, effort, tier ?? '']);
}

function profile(model: string, effort: string, kind: 'preset' | 'custom' | 'legacy'): CodexModelProfile {
  const serviceTier = codexServiceTier(model);
  return {
    id: profileId(model, effort, serviceTier), model, reasoningEffort: effort, name: model, recommended: false,
    isCustom: kind === 'custom', isLegacy: kind === 'legacy', serviceTier,
  };
}

// The user-added model names of a stored entry: its custom models and older saved profiles.
export function userAddedCodexModels(entry: AiProviderConfig | null | undefined): string[] {
  const names = [...(entry?.custom_models ?? []), ...(entry?.local_codex_profiles ?? []).map((saved) => saved.model)]
    .map((name) => splitCodexModel(name).model)
    .filter((name) => name && !CODEX_PRESET_MODELS.includes(name));
  return [...new Set(names)];
}

function assistantOf(config: AppConfig, id: string): InputAssistantSettings | undefined {
  const assistant = config.ai?.input_assistant;
  return assistant?.provider === id ? assistant : undefined;
}

// Presets, then the user-added models ("自定义"), then the stored model and the
// assistant's model (or `older`, for the chat) when still missing ("旧设置");
// one profile per model name.
export function codexProfiles(
  config: AppConfig, id: string, effort: string, userModels?: string[],
  older: (string | null | undefined)[] = [providerEntry(config, id)?.model, assistantOf(config, id)?.model],
): CodexModelProfile[] {
  const entry = providerEntry(config, id);
  const list: CodexModelProfile[] = [];
  const add = (model: string | null | undefined, kind: 'preset' | 'custom' | 'legacy') => {
    const name = splitCodexModel(model).model;
    if (name && !list.some((known) => known.model === name)) list.push(profile(name, effort, kind));
  };
  for (const model of CODEX_PRESET_MODELS) add(model, 'preset');
  for (const model of userModels ?? userAddedCodexModels(entry)) add(model, 'custom');
  for (const model of older) add(model, 'legacy');
  return list;
}

// The form's model after its user-added model was deleted: the first profile's.
export function codexFallbackModel(config: AppConfig, id: string, remaining: string[]): string {
  return codexProfiles(config, id, DEFAULT_EFFORT, remaining)[0]?.model ?? '';
}

// Profiles match by model name; efforts and tiers are not compared.
export function findProfile(profiles: CodexModelProfile[], model: string | null | undefined): CodexModelProfile | undefined {
  const name = splitCodexModel(model).model;
  return profiles.find((entry) => entry.model === name);
}

// The effort the model page gives every profile of a provider.
export function pageEffort(config: AppConfig, id: string): string {
  return normalizeEffort(splitCodexModel(providerEntry(config, id)?.model).effort || assistantOf(config, id)?.reasoning_effort || DEFAULT_EFFORT);
}

// The model page's profiles of a provider, from the stored entry.
export function pageProfiles(config: AppConfig, id: string): CodexModelProfile[] {
  return codexProfiles(config, id, pageEffort(config, id));
}

// The trigger text of the advanced-model card for a Codex provider.
export function codexTriggerName(config: AppConfig, id: string): string {
  const wanted = assistantOf(config, id)?.model || providerEntry(config, id)?.model || CODEX_PRESET_MODELS[0];
  return findProfile(pageProfiles(config, id), wanted)?.name ?? (splitCodexModel(wanted).model || (llmProvider(id)?.name ?? id));
}

export function codexProxyMode(stored: string | null | undefined): CodexProxyMode {
  return stored === 'manual' || stored === 'disabled' ? stored : 'auto';
}

export function fillCodexForm(config: AppConfig, id: string): Partial<ProviderForm> {
  const stored = splitCodexModel(providerEntry(config, id)?.model);
  const chat = config.ai?.chat?.provider === id ? config.ai.chat : undefined;
  const effort = normalizeEffort(stored.effort || assistantOf(config, id)?.reasoning_effort || chat?.reasoning_effort || DEFAULT_EFFORT);
  const network = config.ai?.codex_network;
  return {
    model: stored.model,
    codex_reasoning_effort: effort,
    codex_service_tier: codexServiceTier(stored.model) ?? '',
    codex_proxy_mode: codexProxyMode(network?.proxy_mode),
    codex_proxy_url: network?.proxy_url ?? DEFAULT_CODEX_PROXY,
  };
}

function withSlotEffort<T extends { provider?: string | null; reasoning_effort?: string | null; service_tier?: string | null }>(
  slot: T | null | undefined, id: string, effort: string, tier: string | undefined,
): T | null | undefined {
  if (slot?.provider !== id) return slot;
  return compact({ ...slot, reasoning_effort: effort, service_tier: tier });
}

// The 500 ms autosave and the save before every saving command.
export function saveCodexForm(config: AppConfig, id: string, form: ProviderForm, userModels: string[]): AppConfig {
  const model = form.model.trim();
  const effort = form.codex_reasoning_effort || DEFAULT_EFFORT;
  const tier = codexServiceTier(model);
  const entry = compact({
    ...providerEntry(config, id),
    // A blank form model stores none rather than a value that reads back as the model ":low".
    model: model ? joinCodexModel(model, effort) : undefined,
    custom_models: userModels.length ? userModels : undefined,
    service_tier: tier,
    local_codex_profiles: undefined,
    codex_auth_mode: undefined,
  });
  const network: CodexNetworkSettings = {
    ...config.ai?.codex_network,
    proxy_mode: codexProxyMode(form.codex_proxy_mode),
    proxy_url: form.codex_proxy_url.trim() || DEFAULT_CODEX_PROXY,
    no_proxy: CODEX_NO_PROXY,
  };
  const ai = config.ai ?? {};
  return {
    ...config,
    ai: {
      ...ai,
      providers: { ...ai.providers, [id]: entry },
      input_assistant: withSlotEffort(ai.input_assistant, id, effort, tier),
      chat: withSlotEffort(ai.chat, id, effort, tier),
      codex_network: network,
    },
  };
}

// The input assistant takes a profile; from the dialog (`userModels` given) the
// provider entry is switched on and keeps the user-added list.
export function setCodexAdvanced(config: AppConfig, id: string, chosen: CodexModelProfile, userModels?: string[]): AppConfig {
  const ai = config.ai ?? {};
  const assistant = compact({
    ...ai.input_assistant, provider: id, model: chosen.model, reasoning_effort: chosen.reasoningEffort, service_tier: chosen.serviceTier,
  });
  const providers = userModels === undefined ? ai.providers : {
    ...ai.providers,
    [id]: compact({ ...providerEntry(config, id), enabled: true, custom_models: userModels.length ? userModels : undefined, local_codex_profiles: undefined }),
  };
  return { ...config, ai: { ...ai, providers, input_assistant: assistant } };
}
