// The dialog's form: one flat record of texts; a provider uses some of them.
export interface ProviderForm {
  api_key: string;
  agent_plan_api_key: string;
  coding_plan_api_key: string;
  token_plan_api_key: string;
  app_id: string;
  access_token: string;
  auth_mode: string;
  access_method: string;
  endpoint: string;
  model: string;
  api_version: string;
  service_tier: string;
  openrouter_route_mode: string;
  openrouter_provider_tag: string;
  codex_reasoning_effort: string;
  codex_service_tier: string;
  codex_proxy_mode: string;
  codex_proxy_url: string;
}

export const EMPTY_FORM: ProviderForm = {
  api_key: '', agent_plan_api_key: '', coding_plan_api_key: '', token_plan_api_key: '', app_id: '', access_token: '', auth_mode: '',
  access_method: '', endpoint: '', model: '', api_version: '', service_tier: '', openrouter_route_mode: 'auto', openrouter_provider_tag: '',
  codex_reasoning_effort: '', codex_service_tier: '', codex_proxy_mode: 'auto', codex_proxy_url: '',
};

// A text setting as stored: trimmed, and left out when blank.
export function trimmedOrNone(value: string | null | undefined): string | undefined {
  const trimmed = value?.trim();
  return trimmed ? trimmed : undefined;
}

// Drops the keys whose value is undefined, so that a removed setting is absent from the saved file.
export function compact<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

export function unique(list: (string | null | undefined)[]): string[] {
  return [...new Set(list.filter((entry): entry is string => Boolean(entry)))];
}
