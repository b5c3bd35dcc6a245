import { describe, expect, it } from 'vitest';
import { EMPTY_FORM, type ProviderForm } from '../../src/pages/model/dialog/form';
import { runtimeMessage } from '../../src/pages/model/dialog/codex-runtime';
import {
  codexFallbackModel, codexProfiles, codexServiceTier, codexTriggerName, fillCodexForm, normalizeEffort, saveCodexForm, setCodexAdvanced,
  splitCodexModel,
} from '../../src/pages/model/providers/codex-profiles';
import type { AppConfig } from '../../src/shell/config';

const form = (patch: Partial<ProviderForm>): ProviderForm => ({ ...EMPTY_FORM, ...patch });

describe('Codex model values', () => {
  it.each([
    ['gpt-5.5', { model: 'gpt-5.5', effort: '' }],
    ['gpt-5.5:HIGH ', { model: 'gpt-5.5', effort: 'high' }],
    [':low', { model: ':low', effort: '' }],
    ['gpt-5.6-sol: xhigh', { model: 'gpt-5.6-sol', effort: 'xhigh' }],
  ])('splits %j', (value, parts) => {
    expect(splitCodexModel(value)).toEqual(parts);
  });

  it.each([[' Off ', 'none'], ['disabled', 'none'], ['HIGH', 'high'], ['', '']])('normalises the effort %j to %j', (stored, effort) => {
    expect(normalizeEffort(stored)).toBe(effort);
  });

  it.each([
    ['gpt-5.4-mini', 'priority'], ['gpt-5.5', 'priority'], ['gpt-5.6-sol', 'priority'], ['GPT-6', 'priority'], ['gpt-5.10', 'priority'],
    ['gpt-5', undefined], ['gpt-5.3', undefined], ['gpt-5.3-codex', undefined], ['gpt-55x', undefined], ['o3', undefined],
  ])('gives %s the tier %s', (model, tier) => {
    expect(codexServiceTier(model)).toBe(tier);
  });
});

describe('Codex form', () => {
  it('a bare stored model takes "low" or the assistant\'s effort, and saves back with the effort appended and its tier', () => {
    const bare: AppConfig = { ai: { providers: { local_codex: { model: 'gpt-5.5', local_codex_profiles: [], codex_auth_mode: 'system' } } } };
    expect(fillCodexForm(bare, 'local_codex')).toMatchObject({ model: 'gpt-5.5', codex_reasoning_effort: 'low', codex_service_tier: 'priority' });
    const withAssistant: AppConfig = { ai: { ...bare.ai, input_assistant: { provider: 'local_codex', reasoning_effort: 'Off' } } };
    expect(fillCodexForm(withAssistant, 'local_codex').codex_reasoning_effort).toBe('none');

    const saved = saveCodexForm(withAssistant, 'local_codex', form({ model: 'gpt-5.5', codex_reasoning_effort: '' }), []);
    expect(saved.ai?.providers?.local_codex).toEqual({ model: 'gpt-5.5:low', service_tier: 'priority' });
    expect(saved.ai?.input_assistant).toEqual({ provider: 'local_codex', reasoning_effort: 'low', service_tier: 'priority' });
  });

  it('updates the chat only when it uses the provider, and writes the network settings', () => {
    const config: AppConfig = {
      ai: { chat: { provider: 'codex_oauth', model: 'gpt-5.5', service_tier: 'priority' }, codex_network: { proxy_mode: 'weird', proxy_url: 'x' } },
    };
    const saved = saveCodexForm(config, 'codex_oauth', form({ model: 'gpt-5.3', codex_reasoning_effort: 'high', codex_proxy_mode: 'manual', codex_proxy_url: '  ' }), ['my-model']);
    expect(saved.ai?.chat).toEqual({ provider: 'codex_oauth', model: 'gpt-5.5', reasoning_effort: 'high' });
    expect(saved.ai?.providers?.codex_oauth).toEqual({ model: 'gpt-5.3:high', custom_models: ['my-model'] });
    expect(saved.ai?.codex_network).toEqual({ proxy_mode: 'manual', proxy_url: 'http://127.0.0.1:7897', no_proxy: '127.0.0.1,localhost' });
    expect(fillCodexForm(config, 'codex_oauth')).toMatchObject({ codex_proxy_mode: 'auto', codex_proxy_url: 'x' });
    expect(saveCodexForm(config, 'local_codex', form({ model: '' }), []).ai?.providers?.local_codex).toEqual({});
  });
});

describe('Codex profiles', () => {
  const config: AppConfig = {
    ai: {
      providers: {
        local_codex: {
          model: 'gpt-4.1:medium',
          custom_models: [' my-model ', 'gpt-5.5', ''],
          local_codex_profiles: [{ id: 'a', model: 'old-profile:high', reasoning_effort: 'high' }, { id: 'b', model: 'my-model', reasoning_effort: 'low' }],
        },
      },
      input_assistant: { provider: 'local_codex', model: 'assistant-model', reasoning_effort: 'xhigh' },
    },
  };

  it('lists presets, user-added models and older settings once each, with one effort', () => {
    const profiles = codexProfiles(config, 'local_codex', 'high');
    expect(profiles.map((entry) => [entry.model, entry.isCustom, entry.isLegacy])).toEqual([
      ['gpt-5.6-sol', false, false], ['gpt-5.6-terra', false, false], ['gpt-5.6-luna', false, false], ['gpt-5.5', false, false],
      ['my-model', true, false], ['old-profile', true, false], ['gpt-4.1', false, true], ['assistant-model', false, true],
    ]);
    expect(new Set(profiles.map((entry) => entry.reasoningEffort))).toEqual(new Set(['high']));
    expect(profiles[3]?.id).toBe('["gpt-5.5","high","priority"]');
    expect(profiles[6]?.id).toBe('["gpt-4.1","high",""]');
  });

  it('names the advanced trigger by the profile of the assistant\'s model, and the page gives the stored effort', () => {
    expect(codexTriggerName(config, 'local_codex')).toBe('assistant-model');
    expect(codexTriggerName({}, 'codex_oauth')).toBe('gpt-5.6-sol');
    const first = codexProfiles(config, 'local_codex', 'medium')[0];
    if (!first) throw new Error('no profile');
    const chosen = setCodexAdvanced(config, 'local_codex', first);
    expect(chosen.ai?.input_assistant).toEqual({ provider: 'local_codex', model: 'gpt-5.6-sol', reasoning_effort: 'medium', service_tier: 'priority' });
    expect(chosen.ai?.providers).toBe(config.ai?.providers);
    const fromDialog = setCodexAdvanced(config, 'local_codex', first, ['my-model']);
    expect(fromDialog.ai?.providers?.local_codex).toEqual({ model: 'gpt-4.1:medium', custom_models: ['my-model'], enabled: true });
  });

  it('moves the form to the first profile when its user-added model is deleted', () => {
    expect(codexFallbackModel(config, 'local_codex', [])).toBe('gpt-5.6-sol');
  });
});

describe('runtime status message', () => {
  it.each([
    [{ failure_kind: 'not_found', message: 'x' }, '未找到可用的 Codex CLI。'],
    [{ failure_kind: 'invalid_explicit_path', message: '' }, '指定的 Codex CLI 路径无效，请选择实际存在的绝对路径。'],
    [{ failure_kind: 'stale_launcher', message: '' }, 'PATH 中的 codex 命令无法运行，请检查 PATH 或重新安装 Codex CLI。'],
    [{ failure_kind: 'missing_dependency', message: '' }, '已找到 Codex 启动器，但缺少它依赖的运行环境。'],
    [{ failure_kind: 'unsupported_version', message: '' }, '当前 Codex 版本不支持所需的 app-server 协议。'],
    [{ failure_kind: 'permission_denied', message: '' }, '没有权限运行找到的 Codex CLI。'],
    [{ failure_kind: 'launch_failed', message: '' }, 'Codex CLI 启动失败。'],
    [{ failure_kind: 'launch_timeout', message: '' }, 'Codex CLI 启动超时。'],
    [{ failure_kind: 'handshake_failed', message: '' }, 'Codex CLI 可以启动，但 app-server 初始化失败。'],
    [{ failure_kind: 'something_new', message: '自带的说明' }, '自带的说明'],
    [{ failure_kind: null, message: '  ' }, '本机 Codex 连通性检查失败'],
  ])('%j reads %s', (fields, text) => {
    expect(runtimeMessage({ available: false, can_start_app_server: false, ...fields })).toBe(text);
  });
});
