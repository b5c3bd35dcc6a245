import type { AsrConfig } from '../../../bridge/native.generated';
import type { AppConfig } from '../../../shell/config';
import {
  ACCOUNT_PROVIDER, DEFAULT_ASR_MODELS, FIXED_ENDPOINTS, MIMO_ENDPOINTS, asrOf, bindAccountFastModel, customAsr, mimoMethod,
  resolveVolcengineMode, serviceRecord, setServiceRecord, volcengineMode, withFixedEndpoint, type ServiceRecord,
} from '../providers/asr-table';
import { isSignedIn } from '../providers/signed-in';
import { EMPTY_FORM, compact, trimmedOrNone, unique, type ProviderForm } from './form';

// The speech providers' forms: filling from the stored records and writing back.

export function fillAsrForm(config: AppConfig, id: string): ProviderForm {
  const custom = customAsr(config, id);
  if (custom) return { ...EMPTY_FORM, api_key: custom.api_key ?? '', endpoint: custom.endpoint ?? '', model: custom.model || custom.models?.[0] || '' };
  const record = serviceRecord(asrOf(config), id);
  const base = { ...EMPTY_FORM, api_key: record?.api_key ?? '', model: record?.model || DEFAULT_ASR_MODELS[id] || '' };
  if (id === 'volcengine') {
    return {
      ...base, auth_mode: resolveVolcengineMode(record), agent_plan_api_key: record?.agent_plan_api_key ?? '', app_id: record?.app_id ?? '',
      access_token: record?.access_token ?? '',
    };
  }
  if (id === 'mimo') {
    const method = mimoMethod(record);
    return { ...base, access_method: method, token_plan_api_key: record?.token_plan_api_key ?? '', endpoint: MIMO_ENDPOINTS[method] };
  }
  return { ...base, endpoint: FIXED_ENDPOINTS[id] ?? '' };
}

// The record a service's form writes (credentials and model; `enabled` as stored).
function formRecord(id: string, stored: ServiceRecord | undefined, form: ProviderForm, model = form.model): ServiceRecord {
  const chosen = model.trim() || DEFAULT_ASR_MODELS[id] || '';
  if (id === 'aliyun_qwen') return compact({ ...stored, api_key: trimmedOrNone(form.api_key), model: chosen });
  if (id === 'volcengine') {
    return compact({
      ...stored, auth_mode: volcengineMode(form.auth_mode), api_key: trimmedOrNone(form.api_key), agent_plan_api_key: trimmedOrNone(form.agent_plan_api_key),
      app_id: trimmedOrNone(form.app_id), access_token: trimmedOrNone(form.access_token), model: chosen,
    });
  }
  if (id === 'mimo') {
    const method = form.access_method === 'token_plan' ? 'token_plan' : 'api';
    return compact({
      ...stored, api_key: trimmedOrNone(form.api_key), token_plan_api_key: trimmedOrNone(form.token_plan_api_key),
      endpoint: MIMO_ENDPOINTS[method], access_method: method, model: chosen,
    });
  }
  return compact({ ...stored, api_key: trimmedOrNone(form.api_key), endpoint: FIXED_ENDPOINTS[id], model: chosen });
}

function withAsr(config: AppConfig, asr: AsrConfig): AppConfig {
  return { ...config, asr };
}

// The 500 ms autosave and the save before a speed test; never touches `enabled`.
export function saveAsrForm(config: AppConfig, id: string, form: ProviderForm, userModels: string[]): AppConfig {
  const asr = asrOf(config);
  if (customAsr(config, id)) {
    return withAsr(config, {
      ...asr,
      custom_providers: asr.custom_providers?.map((entry) =>
        entry.id === id
          ? compact({ ...entry, api_key: trimmedOrNone(form.api_key), endpoint: trimmedOrNone(form.endpoint), model: trimmedOrNone(form.model), models: userModels })
          : entry,
      ),
    });
  }
  if (id === ACCOUNT_PROVIDER || id === 'local') return config;
  return withAsr(config, setServiceRecord(asr, id, formRecord(id, serviceRecord(asr, id), form)));
}

// "设为默认模型": the provider and model become the speech model.
export function setDefaultAsr(config: AppConfig, id: string, form: ProviderForm, userModels: string[], model: string): AppConfig {
  const asr: AsrConfig = { ...asrOf(config), provider: id };
  let next: AppConfig;
  if (id === 'local') next = withAsr(config, { ...asr, local_enabled: true });
  else if (id === ACCOUNT_PROVIDER) next = withAsr(config, { ...asr, orvane_member: { ...asr.orvane_member, model } });
  else if (customAsr(config, id)) {
    next = withAsr(config, {
      ...asr,
      custom_providers: asr.custom_providers?.map((entry) =>
        entry.id === id
          ? compact({ ...entry, enabled: true, api_key: trimmedOrNone(form.api_key), endpoint: trimmedOrNone(form.endpoint), model, models: unique([...userModels]) })
          : entry,
      ),
    });
  } else {
    next = withAsr(config, setServiceRecord(asr, id, { ...formRecord(id, serviceRecord(asr, id), form, model), enabled: true }));
  }
  return id === ACCOUNT_PROVIDER && isSignedIn(config) ? bindAccountFastModel(next) : next;
}

// The dialog's enable switch of a speech provider.
export function setAsrEnabled(config: AppConfig, id: string, enabled: boolean): AppConfig {
  const asr = asrOf(config);
  if (id === ACCOUNT_PROVIDER) return config;
  if (id === 'local') return withAsr(config, { ...asr, local_enabled: enabled });
  if (customAsr(config, id)) {
    return withAsr(config, { ...asr, custom_providers: asr.custom_providers?.map((entry) => (entry.id === id ? { ...entry, enabled } : entry)) });
  }
  const stored = serviceRecord(asr, id);
  if (id === 'aliyun_qwen' || id === 'volcengine') return withAsr(config, setServiceRecord(asr, id, { ...stored, enabled }));
  if (id === 'mimo') {
    return withAsr(config, setServiceRecord(asr, id, { endpoint: MIMO_ENDPOINTS.api, access_method: 'api', model: 'mimo-v2.5-asr', ...stored, enabled }));
  }
  return withAsr(config, setServiceRecord(asr, id, { ...withFixedEndpoint(id, stored), model: stored?.model || DEFAULT_ASR_MODELS[id], enabled }));
}

// The configuration a speed test runs with: this provider and model, not saved.
export function speedTestConfig(config: AppConfig, id: string, model: string | undefined): AppConfig {
  const copy = JSON.parse(JSON.stringify(config)) as AppConfig;
  const asr: AsrConfig = { ...asrOf(copy), provider: id };
  if (model !== undefined && id !== 'local') {
    if (id === ACCOUNT_PROVIDER) asr.orvane_member = { ...asr.orvane_member, model };
    else if (customAsr(copy, id)) asr.custom_providers = asr.custom_providers?.map((entry) => (entry.id === id ? { ...entry, model } : entry));
    else return { ...copy, asr: setServiceRecord(asr, id, { ...serviceRecord(asr, id), model }) };
  }
  return { ...copy, asr };
}
