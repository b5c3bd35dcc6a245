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
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  localStorage.setItem('tutorial-banner-dismissed', 'true');
  saved = [];
  native = new FakeNative('main')
    .on('get_available_ai_providers', () => [])
    .on('check_model_status', () => ({ downloaded: false, partial_progress: 37 }))
    .on('get_model_download_state', () => ({ in_progress: false, model_type: 'sensevoice-small', stage: 'idle', progress: 0 }))
    .on('get_model_directory', () => '/models/sensevoice-small')
    .on('start_model_download', () => null)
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

async function show(config: AppConfig = {}) {
  render(<Page initial={config} />);
  await act(() => settle(10));
}
const dialog = () => screen.getByRole('dialog');

describe('model page', () => {
  it('a partial download reads paused; resuming shows the byte counter and keeps following a download already running', async () => {
    native.on('start_model_download', () => {
      throw '模型下载已在进行中';
    });
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'SenseVoice Small' }));
    await act(() => settle());
    expect(within(dialog()).getByText('85 / 230 MB')).toBeTruthy();
    expect(within(dialog()).queryByText(/重试/)).toBeNull();
    fireEvent.click(within(dialog()).getByRole('button', { name: '继续' }));
    await act(() => settle());
    expect(within(dialog()).queryByText(/下载失败/)).toBeNull();
    act(() => native.send('model-download-status', { modelType: 'other-model', stage: 'error', progress: 1 }));
    act(() => native.send('model-download-status', { modelType: 'sensevoice-small', stage: 'downloading', progress: 50 }));
    expect(within(dialog()).getByText('115 / 230 MB')).toBeTruthy();
    expect(native.callsOf('start_model_download')).toEqual([{ modelType: 'sensevoice-small', source: 'model-page' }]);
  });

  it('becoming ready with no stored speech provider selects the local model and warms it up', async () => {
    native.on('warmup_model', () => null);
    await show({ language: 'zh' });
    act(() => native.send('model-download-status', { modelType: 'sensevoice-small', stage: 'completed', progress: 100 }));
    await act(() => settle(10));
    expect(saved.at(-1)?.asr).toMatchObject({ provider: 'local', local_enabled: true });
    expect(native.callsOf('warmup_model')).toEqual([{ language: 'zh' }]);
  });

  it('opening a dialog saves nothing; an edited key saves once 500 ms later, masked in a password field', async () => {
    await show({ asr: { provider: 'local', soniox: { model: 'stt-rt-v5' } } });
    fireEvent.click(screen.getByRole('button', { name: 'Soniox' }));
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(saved).toEqual([]);
    const key = within(dialog()).getByLabelText('API Key');
    expect(key.getAttribute('type')).toBe('password');
    fireEvent.change(key, { target: { value: 's' } });
    fireEvent.change(key, { target: { value: 'sk-1' } });
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(saved.map((config) => config.asr?.soniox)).toEqual([
      { model: 'stt-rt-v5', api_key: 'sk-1', endpoint: 'wss://stt-rt.soniox.com/transcribe-websocket' },
    ]);
  });

  it('a custom speech provider added and closed without a model leaves no trace; a duplicate model id is refused', async () => {
    await show({ asr: { provider: 'local' } });
    fireEvent.click(within(screen.getByRole('heading', { name: '语音识别服务商' }).parentElement as HTMLElement).getByRole('button', { name: /添加服务商/ }));
    fireEvent.click(within(dialog()).getByRole('button', { name: /添加语音识别模型/ }));
    const sub = screen.getAllByRole('dialog').at(-1) as HTMLElement;
    fireEvent.change(within(sub).getByRole('textbox'), { target: { value: 'whisper-1' } });
    fireEvent.click(within(sub).getByRole('button', { name: '确认' }));
    fireEvent.click(within(dialog()).getByRole('button', { name: /添加语音识别模型/ }));
    const again = screen.getAllByRole('dialog').at(-1) as HTMLElement;
    fireEvent.change(within(again).getByRole('textbox'), { target: { value: ' whisper-1 ' } });
    expect(within(again).getByText('模型已存在')).toBeTruthy();
    expect(within(again).getByRole('button', { name: '确认' }).hasAttribute('disabled')).toBe(true);
    fireEvent.click(within(again).getByRole('button', { name: '取消' }));
    fireEvent.change(within(dialog()).getByLabelText('地址'), { target: { value: 'https://asr.example/v1/' } });
    expect(within(dialog()).getByText('请求地址预览: https://asr.example/v1/chat/completions')).toBeTruthy();

    cleanup();
    await show({ asr: { provider: 'local' } });
    fireEvent.click(within(screen.getByRole('heading', { name: '语音识别服务商' }).parentElement as HTMLElement).getByRole('button', { name: /添加服务商/ }));
    fireEvent.click(within(dialog()).getByRole('button', { name: '关闭' }));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(saved.at(-1)?.asr?.custom_providers).toEqual([]);
  });

  it('the language warning names the language natively for the local model', async () => {
    native.on('check_model_status', () => ({ downloaded: true }));
    await show({ language: 'de', asr: { provider: 'local' } });
    expect(screen.getByText('当前模型不支持Deutsch识别')).toBeTruthy();
  });
});
