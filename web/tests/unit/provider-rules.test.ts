import { describe, expect, it } from 'vitest';
import type { AppConfig } from '../../src/shell/config';
import { fillAsrForm, saveAsrForm, setAsrEnabled } from '../../src/pages/model/dialog/asr-form';
import { EMPTY_FORM } from '../../src/pages/model/dialog/form';
import { connectionTestConfig, fillLlmForm, saveLlmForm, setAdvancedModel, setFastModel, withRoute } from '../../src/pages/model/dialog/llm-form';
import { stageState } from '../../src/pages/model/local-model';
import {
  accountBindingBroken, asrModelName, isAsrConfigured, isAsrEnabled, mimoMethod, resolveVolcengineMode, selectAsr,
} from '../../src/pages/model/providers/asr-table';
import { joinEndpoint } from '../../src/pages/model/providers/join-endpoint';
import { isListed, isLlmConfigured, isLlmEnabledInDialog, isLlmEnabledOnPage, isLlmUsable, openRouterLabel } from '../../src/pages/model/providers/llm-table';

const SIGNED_IN: AppConfig = { auth: { user: { id: 'u1' } } };

describe('join_endpoint', () => {
  it.each([
    ['https://api.x/v1/', '/chat/completions', 'https://api.x/v1/chat/completions'],
    ['https://api.x/v1', 'chat/completions', 'https://api.x/v1/chat/completions'],
    [' https://api.x/v1/chat/completions/ ', '/chat/completions', 'https://api.x/v1/chat/completions'],
    ['https://api.x/v1///', undefined, 'https://api.x/v1'],
  ])('%j + %j = %j', (endpoint, path, joined) => expect(joinEndpoint(endpoint, path)).toBe(joined));
});

describe('which speech services count as configured', () => {
  it.each<[string, AppConfig, string, boolean]>([
    ['account needs a signed-in user', {}, 'orvane_member', false],
    ['account when signed in', SIGNED_IN, 'orvane_member', true],
    ['aliyun by its key', { asr: { aliyun: { api_key: 'k' } } }, 'aliyun_qwen', true],
    ['soniox without a key', { asr: { soniox: {} } }, 'soniox', false],
    ['mimo under token plan needs that key', { asr: { mimo: { access_method: 'token_plan', api_key: 'k' } } }, 'mimo', false],
    ['mimo with no method takes either key', { asr: { mimo: { token_plan_api_key: 'k' } } }, 'mimo', true],
    ['volcengine legacy needs both', { asr: { volcengine: { auth_mode: 'legacy', app_id: 'a' } } }, 'volcengine', false],
    ['volcengine legacy with both', { asr: { volcengine: { auth_mode: 'legacy', app_id: 'a', access_token: 't' } } }, 'volcengine', true],
    ['volcengine agent plan', { asr: { volcengine: { auth_mode: 'agent_plan', api_key: 'k' } } }, 'volcengine', false],
    ['volcengine with no mode takes any', { asr: { volcengine: { agent_plan_api_key: 'k' } } }, 'volcengine', true],
    ['custom needs key, endpoint and a model', { asr: { custom_providers: [{ id: 'c', name: 'C', api_key: 'k', endpoint: 'e', models: [' '] }] } }, 'c', false],
    ['custom with a listed model', { asr: { custom_providers: [{ id: 'c', name: 'C', api_key: 'k', endpoint: 'e', models: ['m'] }] } }, 'c', true],
    ['custom switched off', { asr: { custom_providers: [{ id: 'c', name: 'C', enabled: false, api_key: 'k', endpoint: 'e', model: 'm' }] } }, 'c', false],
  ])('%s', (_name, config, id, configured) => expect(isAsrConfigured(config, id)).toBe(configured));

  it.each<[string, AppConfig, string, boolean]>([
    ['local absent means enabled', {}, 'local', true],
    ['local switched off', { asr: { local_enabled: false } }, 'local', false],
    ['a service without enabled follows configured', { asr: { stepfun: { api_key: 'k' } } }, 'stepfun', true],
    ['a stored enabled stands', { asr: { stepfun: { api_key: 'k', enabled: false } } }, 'stepfun', false],
  ])('enabled: %s', (_name, config, id, enabled) => expect(isAsrEnabled(config, id)).toBe(enabled));

  it('reads the access version and method a record opens on', () => {
    expect(resolveVolcengineMode({ app_id: 'a', access_token: 't' })).toBe('legacy');
    expect(resolveVolcengineMode({ agent_plan_api_key: 'k' })).toBe('agent_plan');
    expect(resolveVolcengineMode({ auth_mode: 'bogus', app_id: 'a' })).toBe('api_key');
    expect(mimoMethod({ endpoint: 'https://token-plan-cn.example/v1' })).toBe('token_plan');
    expect(mimoMethod({ endpoint: 'https://token-plan-cn.example/v1', access_method: 'api' })).toBe('api');
  });

  it('names the speech model by its preset, its id, then the first preset', () => {
    expect(asrModelName({ asr: { aliyun: { model: 'qwen3-asr-flash' } } }, 'aliyun_qwen')).toBe('qwen3-asr-flash-realtime');
    expect(asrModelName({ asr: { volcengine: { model: 'other' } } }, 'volcengine')).toBe('other');
    expect(asrModelName({ asr: { custom_providers: [{ id: 'c', name: 'Mine', models: [] }] } }, 'c')).toBe('Mine');
  });
});

describe('the account binding', () => {
  const fast: AppConfig = { ...SIGNED_IN, ai: { correction: { provider: 'orvane_member' } } };
  it.each<[string, AppConfig, boolean]>([
    ['account flash with another speech provider', { ...fast, asr: { provider: 'volcengine' } }, true],
    ['account flash with the account speech model', { ...fast, asr: { provider: 'orvane_member' } }, false],
    ['account flash with another account speech model', { ...fast, asr: { provider: 'orvane_member', orvane_member: { model: 'x' } } }, true],
    ['account pro as the fast model', { ...fast, ai: { correction: { provider: 'orvane_member' }, providers: { orvane_member: { model: 'orvane-pro' } } }, asr: { provider: 'local' } }, false],
    ['another correction provider', { ai: { correction: { provider: 'openai' } }, asr: { provider: 'local' } }, false],
  ])('%s: broken %s', (_name, config, broken) => expect(accountBindingBroken(config)).toBe(broken));

  it('choosing the account speech model while signed in makes orvane-flash the fast model', () => {
    const next = selectAsr({ ...SIGNED_IN, ai: { correction: { provider: 'openai' }, providers: { orvane_member: { enabled: true } } } }, 'orvane_member', 'orvane-asr');
    expect(next.asr?.provider).toBe('orvane_member');
    expect(next.ai?.correction?.provider).toBe('orvane_member');
    expect(next.ai?.providers?.orvane_member).toEqual({ enabled: true, model: 'orvane-flash' });
  });

  it('choosing a keyed service writes its fixed endpoint under the stored fields', () => {
    const next = selectAsr({ asr: { provider: 'local', soniox: { api_key: 'k', endpoint: 'wss://elsewhere' } } }, 'soniox', 'stt-rt-v5');
    expect(next.asr?.soniox).toEqual({ api_key: 'k', endpoint: 'wss://stt-rt.soniox.com/transcribe-websocket', model: 'stt-rt-v5' });
  });
});

describe('speech forms', () => {
  it('a volcengine form saves trimmed credentials without touching enabled, blanks removed', () => {
    const form = { ...fillAsrForm({ asr: { volcengine: { enabled: false, app_id: 'old' } } }, 'volcengine'), auth_mode: 'api_key', api_key: '  key ', app_id: ' ' };
    expect(saveAsrForm({ asr: { volcengine: { enabled: false, app_id: 'old' } } }, 'volcengine', form, []).asr?.volcengine).toEqual({
      enabled: false, auth_mode: 'api_key', api_key: 'key', model: 'bigmodel_nostream',
    });
  });
  it('the mimo switch writes the API defaults under the stored fields', () => {
    expect(setAsrEnabled({ asr: { mimo: { api_key: 'k' } } }, 'mimo', true).asr?.mimo).toEqual({
      endpoint: 'https://api.xiaomimimo.com/v1', access_method: 'api', model: 'mimo-v2.5-asr', api_key: 'k', enabled: true,
    });
  });
});

describe('which language-model providers count as configured and enabled', () => {
  it.each<[string, AppConfig, string, boolean]>([
    ['ollama always', {}, 'ollama', true],
    ['openai by a legacy key', { corrector_openai_api_key: 'k' }, 'openai', true],
    ['gemini has no legacy key', {}, 'gemini', false],
    ['azure needs key and endpoint', { ai: { providers: { azure_openai: { api_key: 'k' } } } }, 'azure_openai', false],
    ['ark by the key of its method', { ai: { providers: { ark_coding: { ark_plan: { access_method: 'coding_plan', coding_plan_api_key: 'k' } } } } }, 'ark_coding', true],
    ['custom by its endpoint', { ai: { providers: { custom_providers: [{ id: 'c', endpoint: ' e ' }] } } }, 'c', true],
    ['custom_api by its endpoint', { ai: { providers: { custom_api: { endpoint: 'e' } } } }, 'custom_api', true],
  ])('%s', (_name, config, id, configured) => expect(isLlmConfigured(config, id)).toBe(configured));

  it.each<[string, AppConfig, string, boolean, boolean]>([
    ['ollama stays off until switched on', {}, 'ollama', false, false],
    ['ollama switched on', { ai: { providers: { ollama: { enabled: true } } } }, 'ollama', true, true],
    ['a keyed provider is on unless switched off', { ai: { providers: { qwen: { api_key: 'k' } } } }, 'qwen', true, true],
    ['switched off', { ai: { providers: { qwen: { api_key: 'k', enabled: false } } } }, 'qwen', false, false],
    ['on but without key', { ai: { providers: { qwen: { enabled: true } } } }, 'qwen', false, true],
  ])('%s', (_name, config, id, page, dialog) => {
    expect(isLlmEnabledOnPage(config, id)).toBe(page);
    expect(isLlmEnabledInDialog(config, id)).toBe(dialog);
  });

  it('usable needs a set provider, enabled and configured', () => {
    expect(isLlmUsable({ ai: { providers: { qwen: { api_key: 'k' } } } }, 'qwen')).toBe(true);
    expect(isLlmUsable({}, 'none')).toBe(false);
    expect(isLlmUsable({ ai: { providers: { qwen: { enabled: true } } } }, 'qwen')).toBe(false);
  });

  it('an empty provider list lists every allowed provider; internal ones never', () => {
    expect(isListed('gemini', [])).toBe(true);
    expect(isListed('gemini', ['openai'])).toBe(false);
    expect(isListed('custom_api', [])).toBe(false);
  });
});

describe('language-model forms', () => {
  it('the form save keeps a default endpoint out of the file and the user-added models in', () => {
    const config: AppConfig = { ai: { providers: { deepseek: { enabled: true, api_key: 'old' } } } };
    const form = { ...fillLlmForm(config, 'deepseek'), api_key: ' new ', model: 'deepseek-v4-pro' };
    expect(form.endpoint).toBe('https://api.deepseek.com/v1');
    expect(saveLlmForm(config, 'deepseek', form, ['mine']).ai?.providers?.deepseek).toEqual({
      enabled: true, api_key: 'new', model: 'deepseek-v4-pro', custom_models: ['mine'],
    });
    expect(saveLlmForm(config, 'deepseek', { ...form, endpoint: '' }, []).ai?.providers?.deepseek?.endpoint).toBeUndefined();
  });

  it('set as fast and as advanced model', () => {
    const config: AppConfig = { ai: { input_assistant: { provider: 'x', model: 'y', reasoning_effort: 'high' } } };
    const form = { ...EMPTY_FORM, api_key: 'k', endpoint: 'https://api.deepseek.com/v1' };
    const fast = setFastModel(config, 'deepseek', form, [], 'deepseek-v4-flash');
    expect(fast.ai?.correction?.provider).toBe('deepseek');
    expect(fast.ai?.providers?.deepseek).toEqual({ enabled: true, api_key: 'k', model: 'deepseek-v4-flash' });
    const advanced = setAdvancedModel(config, 'deepseek', form, [], 'deepseek-v4-pro');
    expect(advanced.ai?.input_assistant).toEqual({ provider: 'deepseek', model: 'deepseek-v4-pro' });
  });

  it('the connection test turns correction on with this provider and saves nothing', () => {
    const config: AppConfig = { ai: { correction: { enabled: false, provider: 'none' } } };
    const trial = connectionTestConfig(config, 'volcengine', { ...EMPTY_FORM, api_key: 'k', service_tier: 'fast' }, 'm');
    expect(trial.ai?.correction).toEqual({ enabled: true, provider: 'volcengine' });
    expect(trial.ai?.providers?.volcengine).toEqual({ api_key: 'k', model: 'm', service_tier: 'fast' });
    expect(config.ai?.providers).toBeUndefined();
  });

  it.each<[string, 'auto' | 'prefer' | 'only', string, object | undefined]>([
    ['auto removes the route and the emptied map', 'auto', 'x', undefined],
    ['a mode with no tag removes it too', 'only', '', undefined],
    ['a mode with a tag stores it', 'prefer', 'google-vertex', { m: { mode: 'prefer', provider_tag: 'google-vertex' } }],
  ])('OpenRouter route: %s', (_name, mode, tag, routes) => {
    expect(withRoute({ m: { mode: 'only', provider_tag: 'a' } }, 'm', mode, tag)).toEqual(routes);
  });

  it.each([
    [{ tag: 'google-vertex/us', provider_name: 'x' }, 'Google Vertex'],
    [{ tag: 'deepinfra/fp8', provider_name: '', latency_last_30m: { p50: 0.456 }, throughput_last_30m: { p50: 87.6 } }, 'Deepinfra Fp8 · 0.46s · 88 tok/s'],
    [{ tag: 'a', provider_name: 'Acme', latency_last_30m: { p50: 2 } }, 'Acme · 2s'],
  ])('OpenRouter endpoint label %j', (endpoint, label) => expect(openRouterLabel(endpoint)).toBe(label));
});

describe('local model download stages', () => {
  it.each([
    ['checking', 12, { status: 'downloading', pct: 12 }],
    ['verifying', 99, { status: 'downloading', pct: 99 }],
    ['paused', 37, { status: 'paused', pct: 37 }],
    ['error', 40, { status: 'error', pct: 40 }],
    ['completed', 80, { status: 'ready', pct: 100 }],
    ['idle', 50, { status: 'none', pct: 0 }],
    ['', 50, null],
    ['something', 50, null],
  ])('%j at %d', (stage, progress, state) => expect(stageState(stage, progress)).toEqual(state));
});
