import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ModelPage } from '../../src/pages/model/ModelPage';
import { rememberReadConfig, saveConfig } from '../../src/shell/config-save';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;
let saved: AppConfig[];
beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('tutorial-banner-dismissed', 'true');
  saved = [];
  native = new FakeNative('main')
    .on('get_available_ai_providers', () => [])
    .on('check_model_status', () => ({ downloaded: true }))
    .on('get_model_download_state', () => ({ in_progress: false, model_type: 'sensevoice-small', stage: 'idle', progress: 0 }))
    .on('get_model_directory', () => '/models/sensevoice-small')
    .on('save_config', ({ config }) => {
      saved.push(config as AppConfig);
      return null;
    });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function Page({ initial }: { initial: AppConfig }) {
  const [config, setConfig] = useState<AppConfig>(() => rememberReadConfig(initial));
  return <ModelPage config={config} setConfig={setConfig} onSave={(next) => saveConfig(next ?? config, 'frontend.save_config')} onNavigateToLogin={() => undefined} />;
}

async function open(name: string, config: AppConfig = {}) {
  render(<Page initial={config} />);
  await act(() => settle(10));
  fireEvent.click(within(document.getElementById('llm-providers-section') as HTMLElement).getByRole('button', { name }));
  await act(() => settle(10));
  return screen.getByRole('dialog', { name });
}

describe('Codex provider dialog', () => {
  it('listens for the sign-in code only during one sign-in, and shows an unfinished one as such', async () => {
    let finish: (value: unknown) => void = () => undefined;
    native
      .on('get_local_codex_account', () => ({ available: true, signed_in: false, requires_openai_auth: true, message: 'Codex 需要授权登录' }))
      .on('start_local_codex_login', () => new Promise((resolve) => (finish = resolve)))
      .on('plugin:shell|open', () => null);
    const dialog = await open('Codex OAuth');
    expect(native.listeners('local-codex-login-started')).toBe(0);
    fireEvent.click(within(dialog).getByRole('button', { name: '授权 Codex' }));
    await act(() => settle(10));
    expect(native.listeners('local-codex-login-started')).toBe(1);
    act(() => native.send('local-codex-login-started', { auth_mode: 'managed', login_type: 'chatgptDeviceCode', auth_url: 'https://auth.example/a', user_code: 'XY-1' }));
    await act(() => settle(5));
    expect(within(dialog).getByText('XY-1')).toBeTruthy();
    expect(native.callsOf('plugin:shell|open')).toEqual([{ path: 'https://auth.example/a' }]);
    expect(within(dialog).getByRole('button', { name: '刷新' })).toHaveProperty('disabled', true);
    finish({ success: false, login_id: 'L', error: null, account: null });
    await act(() => settle(10));
    expect(native.listeners('local-codex-login-started')).toBe(0);
    expect(within(dialog).getByText('Codex 授权未完成')).toBeTruthy();
    expect(native.callsOf('start_local_codex_login')).toEqual([{ authMode: 'managed' }]);
  });

  it('tests the chosen profile after saving the form, and shows the result for 5 s', async () => {
    native
      .on('check_local_codex_runtime', () => ({ available: true, can_start_app_server: true, command: '/usr/bin/codex', version: 'codex-cli 1', message: 'ok' }))
      .on('test_local_codex_model', () => null);
    const dialog = await open('本机 Codex', { ai: { providers: { local_codex: { enabled: true, model: 'gpt-5.3:medium' } } } });
    expect(native.callsOf('check_local_codex_runtime')).toEqual([{ authMode: 'system' }]);
    fireEvent.click(within(dialog).getByRole('button', { name: '测试' }));
    const choose = screen.getByRole('dialog', { name: '选择测试模型' });
    fireEvent.click(within(choose).getByRole('radio', { name: 'gpt-5.3' }));
    fireEvent.click(within(choose).getByRole('button', { name: '开始测试' }));
    await act(() => settle(10));
    expect(native.callsOf('test_local_codex_model')).toEqual([{ model: 'gpt-5.3', reasoningEffort: 'medium', serviceTier: null, authMode: 'system' }]);
    expect(saved.at(-1)?.ai?.providers?.local_codex).toEqual({ enabled: true, model: 'gpt-5.3:medium' });
    expect(within(dialog).getByText(/测试通过 · gpt-5.3/)).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(within(dialog).queryByText(/测试通过 · gpt-5.3/)).toBeNull();
  });
});
