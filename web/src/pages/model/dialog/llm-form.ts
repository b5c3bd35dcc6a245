import type { AiProviderConfig, CustomProvider, OpenRouterRoutePreference } from '../../../bridge/native.generated';
import type { AppConfig } from '../../../shell/config';
import { ACCOUNT_PROVIDER } from '../providers/asr-table';
import { ARK_METHODS, arkMethod, customLlm, llmProvider, providerEntry, type ArkMethod } from '../providers/llm-table';
import { EMPTY_FORM, compact, trimmedOrNone, unique, type ProviderForm } from './form';

// The language-model providers' forms: filling, the form save, the two slot
// assignments and the connection test's configuration.

export const AZURE_API_VERSION = '2024-12-01-preview';

export type RouteMode = 'auto' | 'prefer' | 'only';
export function routeMode(mode: string | null | undefined): RouteMode {
  return mode === 'prefer' || mode === 'only' ? mode : 'auto';
}
export function storedRoute(config: AppConfig, model: string): { mode: RouteMode; tag: string } {
  const route = model.trim() ? providerEntry(config, 'openrouter')?.openrouter_routes?.[model.trim()] : undefined;
  return { mode: routeMode(route?.mode), tag: route?.provider_tag ?? '' };
}

export function fillLlmForm(config: AppConfig, id: string): ProviderForm {
  const custom = customLlm(config, id);
  if (custom) return { ...EMPTY_FORM, api_key: custom.api_key ?? '', endpoint: custom.endpoint ?? '', model: custom.model ?? '' };
  const entry = providerEntry(config, id);
  const provider = llmProvider(id);
  const form: ProviderForm = {
    ...EMPTY_FORM,
    api_key: entry?.api_key ?? '',
    endpoint: entry?.endpoint || provider?.endpoint || '',
    model: entry?.model ?? '',
    api_version: id === 'azure_openai' ? entry?.api_version || AZURE_API_VERSION : '',
    service_tier: entry?.service_tier === 'fast' ? 'fast' : '',
  };
  if (id === 'ark_coding') {
    const method = arkMethod(entry);
    const plan = entry?.ark_plan;
    form.access_method = method;
    form.endpoint = ARK_METHODS[method].endpoint;
    form.agent_plan_api_key = plan?.agent_plan_api_key || (method === 'agent_plan' ? (entry?.api_key ?? '') : '');
    form.coding_plan_api_key = plan?.coding_plan_api_key || (method === 'coding_plan' ? (entry?.api_key ?? '') : '');
    form.api_key = method === 'agent_plan' ? form.agent_plan_api_key : form.coding_plan_api_key;
  }
  if (id === 'openrouter') {
    const route = storedRoute(config, form.model);
    form.openrouter_route_mode = route.mode;
    form.openrouter_provider_tag = route.tag;
  }
  return form;
}

// The key the credential check looks at.
export function formKey(id: string, form: ProviderForm): string {
  if (id === 'ark_coding') return form.access_method === 'coding_plan' ? form.coding_plan_api_key : form.agent_plan_api_key;
  return form.api_key;
}

function credentials(id: string, form: ProviderForm): Partial<AiProviderConfig> {
  if (id === 'ark_coding') {
    const method: ArkMethod = form.access_method === 'coding_plan' ? 'coding_plan' : 'agent_plan';
    return {
      api_key: trimmedOrNone(formKey(id, form)),
      endpoint: ARK_METHODS[method].endpoint,
      ark_plan: compact({ access_method: method, agent_plan_api_key: trimmedOrNone(form.agent_plan_api_key), coding_plan_api_key: trimmedOrNone(form.coding_plan_api_key) }),
    };
  }
  const endpoint = trimmedOrNone(form.endpoint);
  return { api_key: trimmedOrNone(form.api_key), endpoint: endpoint === llmProvider(id)?.endpoint ? undefined : endpoint };
}

// OpenRouter's routes with the route of one model set (or removed for "auto" or no tag).
export function withRoute(routes: Record<string, OpenRouterRoutePreference> | null | undefined, model: string, mode: RouteMode, tag: string) {
  const key = model.trim();
  if (!key) return routes ?? undefined;
  const next = Object.fromEntries(Object.entries(routes ?? {}).filter(([entry]) => entry !== key));
  if (mode !== 'auto' && tag) next[key] = { mode, provider_tag: tag };
  return Object.keys(next).length ? next : undefined;
}

function builtInRecord(config: AppConfig, id: string, form: ProviderForm, userModels: string[], model: string | undefined): AiProviderConfig {
  const stored = providerEntry(config, id);
  return compact({
    ...stored,
    ...credentials(id, form),
    model: trimmedOrNone(model),
    custom_models: userModels.length ? userModels : undefined,
    api_version: id === 'azure_openai' ? trimmedOrNone(form.api_version) : stored?.api_version,
    service_tier: id === 'volcengine' ? (form.service_tier === 'fast' ? 'fast' : undefined) : stored?.service_tier,
    openrouter_routes:
      id === 'openrouter' ? withRoute(stored?.openrouter_routes, model ?? '', routeMode(form.openrouter_route_mode), form.openrouter_provider_tag) : stored?.openrouter_routes,
  });
}

function setEntry(config: AppConfig, id: string, entry: AiProviderConfig): AppConfig {
  return { ...config, ai: { ...config.ai, providers: { ...config.ai?.providers, [id]: entry } } };
}
function setCustom(config: AppConfig, id: string, update: (entry: CustomProvider) => CustomProvider): AppConfig {
  const providers = config.ai?.providers ?? {};
  return { ...config, ai: { ...config.ai, providers: { ...providers, custom_providers: providers.custom_providers?.map((entry) => (entry.id === id ? update(entry) : entry)) } } };
}
function customFields(form: ProviderForm, model: string | undefined, userModels: string[]): Partial<CustomProvider> {
  return { api_key: trimmedOrNone(form.api_key), endpoint: trimmedOrNone(form.endpoint), model: trimmedOrNone(model), models: userModels };
}

// The 500 ms autosave and the save before a test; `enabled` is not touched.
export function saveLlmForm(config: AppConfig, id: string, form: ProviderForm, userModels: string[]): AppConfig {
  if (id === ACCOUNT_PROVIDER) return config;
  if (customLlm(config, id)) return setCustom(config, id, (entry) => compact({ ...entry, ...customFields(form, form.model, userModels) }));
  return setEntry(config, id, builtInRecord(config, id, form, userModels, form.model));
}

export function setFastModel(config: AppConfig, id: string, form: ProviderForm, userModels: string[], model: string): AppConfig {
  const next = customLlm(config, id)
    ? setCustom(config, id, (entry) => compact({ ...entry, enabled: true, ...customFields(form, model, userModels) }))
    : setEntry(config, id, { ...builtInRecord(config, id, form, userModels, model), enabled: true });
  return { ...next, ai: { ...next.ai, correction: { ...next.ai?.correction, provider: id } } };
}

export function setAdvancedModel(config: AppConfig, id: string, form: ProviderForm, userModels: string[], model: string): AppConfig {
  const next = customLlm(config, id)
    ? setCustom(config, id, (entry) => compact({ ...entry, enabled: true, ...customFields(form, form.model, userModels) }))
    : setEntry(config, id, { ...builtInRecord(config, id, form, userModels, form.model), enabled: true });
  const assistant = compact({ ...next.ai?.input_assistant, provider: id, model, reasoning_effort: undefined, service_tier: undefined });
  return { ...next, ai: { ...next.ai, input_assistant: assistant } };
}

export function setLlmEnabled(config: AppConfig, id: string, enabled: boolean): AppConfig {
  if (customLlm(config, id)) return setCustom(config, id, (entry) => ({ ...entry, enabled }));
  return setEntry(config, id, { ...providerEntry(config, id), enabled });
}

// The configuration a connection test sends: this provider with model M, correction on with it.
export function connectionTestConfig(config: AppConfig, id: string, form: ProviderForm, model: string): AppConfig {
  const copy = JSON.parse(JSON.stringify(config)) as AppConfig;
  const next = customLlm(copy, id)
    ? setCustom(copy, id, (entry) => compact({ ...entry, model, api_key: trimmedOrNone(form.api_key), endpoint: trimmedOrNone(form.endpoint) }))
    : setEntry(copy, id, compact({
      ...providerEntry(copy, id), ...credentials(id, form), model,
      api_version: id === 'azure_openai' ? trimmedOrNone(form.api_version) : undefined,
      service_tier: id === 'volcengine' && form.service_tier === 'fast' ? 'fast' : providerEntry(copy, id)?.service_tier ?? undefined,
    }));
  return { ...next, ai: { ...next.ai, correction: { ...next.ai?.correction, enabled: true, provider: id } } };
}

// The dialog's model list: presets, user-added, the form's model, the assistant's model.
export function dialogModels(config: AppConfig, id: string, form: ProviderForm, userModels: string[]): { id: string; name: string; recommended?: boolean; custom?: boolean }[] {
  const presets = llmProvider(id)?.presets ?? [];
  const list: { id: string; name: string; recommended?: boolean; custom?: boolean }[] = presets.map((preset) => ({ ...preset }));
  const add = (model: string | null | undefined, custom: boolean) => {
    if (model && !list.some((entry) => entry.id === model)) list.push({ id: model, name: model, custom });
  };
  for (const model of userModels) add(model, true);
  add(form.model.trim() || providerEntry(config, id)?.model, false);
  if (config.ai?.input_assistant?.provider === id) add(config.ai.input_assistant.model, false);
  return unique(list.map((entry) => entry.id)).map((key) => list.find((entry) => entry.id === key) ?? { id: key, name: key });
}
