import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HotkeyProvider } from '../../src/hotkey/HotkeyContext';
import { SettingsPage } from '../../src/pages/settings/SettingsPage';
import type { SettingsSection } from '../../src/pages/page-props';
import { rememberReadConfig, saveConfig } from '../../src/shell/config-save';
import type { AppConfig } from '../../src/shell/config';
import { ThemeProvider } from '../../src/theme/ThemeProvider';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;
let saved: AppConfig[];
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  saved = [];
  sessionStorage.clear();
  native = new FakeNative('main')
    .on('get_available_ai_providers', () => ['openai'])
    .on('get_config', () => ({}))
    .on('plugin:autostart|is_enabled', () => false)
    .on('test_text_normalization', ({ testText }) => `${String(testText)}!`)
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

function Page({ initial, section }: { initial: AppConfig; section: SettingsSection | null }) {
  const [config, setConfig] = useState<AppConfig>(() => rememberReadConfig(initial));
  return (
    <ThemeProvider configTheme="light" onSaveTheme={async () => undefined}>
      <HotkeyProvider config={config} setConfig={setConfig}>
        <SettingsPage config={config} setConfig={setConfig} onSave={(next) => saveConfig(next ?? config, 'frontend.save_config')}
          isActive audioDevices={[]} onRefreshDevices={() => undefined} refreshTrigger={0} initialSection={section}
          showUpdateBadge={false} pendingUpdate={null} onUpdateBadgeDismiss={() => undefined} onClearUpdate={() => undefined}
          onNavigateToLogin={() => undefined} onAuthExpired={() => undefined} onExit={() => undefined} />
        <pre data-testid="memory">{JSON.stringify(config)}</pre>
      </HotkeyProvider>
    </ThemeProvider>
  );
}

// The legacy keys are in place, so the page's own upkeep saves nothing.
const BASE: AppConfig = {
  corrector_provider: 'openai', corrector_timeout_secs: 15, corrector_volcengine_model: 'a', corrector_openai_model: 'a',
  corrector_zhipu_model: 'a', corrector_deepseek_model: 'a', corrector_qwen_model: 'a', corrector_ollama_model: 'a',
  corrector_kimi_model: 'a', corrector_openai_compatible_model: 'a', corrector_volcengine_endpoint: 'a', corrector_openai_endpoint: 'a',
  corrector_zhipu_endpoint: 'a', corrector_deepseek_endpoint: 'a', corrector_qwen_endpoint: 'a', corrector_ollama_endpoint: 'a',
  corrector_kimi_endpoint: 'a', corrector_openai_compatible_endpoint: 'a',
};

async function show(section: SettingsSection | null, config: AppConfig = {}) {
  render(<Page initial={{ ...BASE, ...config }} section={section} />);
  await act(() => settle());
}
const memory = () => JSON.parse(screen.getByTestId('memory').textContent) as AppConfig;
const banner = () => screen.queryByRole('status')?.textContent ?? '';

const shownSection = () => document.querySelector('.settings-page')?.getAttribute('data-section');

describe('settings page', () => {
  it('comes back on the section it showed when its page loads again; a requested section goes first', async () => {
    await show(null);
    expect(shownSection()).toBe('hotkey');
    await act(async () => screen.getByRole('button', { name: '麦克风' }).click());
    expect(shownSection()).toBe('recording');
    cleanup();
    await show(null);
    expect(shownSection()).toBe('recording');
    cleanup();
    await show('system');
    expect(shownSection()).toBe('system');
  });

  it('typing a manual proxy: invalid keystrokes show the error and save nothing, the last valid one saves 500 ms later', async () => {
    await show('system', { network: { proxy_mode: 'manual', proxy_url: '' } });
    const field = screen.getByPlaceholderText('http://127.0.0.1:7890');
    for (const text of ['s', 'socks5://h', 'socks5://h:1080']) fireEvent.change(field, { target: { value: text } });
    expect(banner()).toContain('保存失败');
    expect(screen.queryByText('代理地址格式无效，请检查后重试')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(saved).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(saved.map((config) => config.network)).toEqual([{ proxy_mode: 'manual', proxy_url: 'socks5://h:1080' }]);
  });

  it('switching to manual with no address shows the error and does not save the mode', async () => {
    await show('system');
    fireEvent.click(screen.getByRole('button', { name: '代理模式' }));
    fireEvent.click(screen.getByRole('option', { name: '自定义代理' }).querySelector('button') ?? screen.getByText('自定义代理'));
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(banner()).toContain('保存失败');
    expect(saved).toEqual([]);
    expect(screen.getByText('代理地址格式无效，请检查后重试')).toBeTruthy();
  });

  it('a refused manual proxy stays out of memory: a later save of another setting goes through', async () => {
    await show('system', { network: { proxy_mode: 'auto' }, save_transcription_to_clipboard: false });
    fireEvent.click(screen.getByRole('button', { name: '代理模式' }));
    fireEvent.click(screen.getByRole('option', { name: '自定义代理' }).querySelector('button') ?? screen.getByText('自定义代理'));
    fireEvent.change(screen.getByPlaceholderText('http://127.0.0.1:7890'), { target: { value: 'socks5://h' } });
    expect(memory().network).toEqual({ proxy_mode: 'auto' });
    fireEvent.click(screen.getByRole('switch', { name: '保存转写内容到剪贴板' }));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(saved.map((config) => [config.network, config.save_transcription_to_clipboard])).toEqual([[{ proxy_mode: 'auto' }, true]]);
    expect(memory().save_transcription_to_clipboard).toBe(true);
    expect(screen.getByPlaceholderText('http://127.0.0.1:7890')).toBeTruthy();
  });

  it('a value the native side refuses goes back out of memory and later saves succeed', async () => {
    await show('system', { language: 'zh' });
    fireEvent.click(screen.getByRole('button', { name: '简体中文' }));
    const picked = screen.getByRole('option', { name: /English/ });
    native.on('save_config', ({ config }) => {
      if ((config as AppConfig).language === 'en') throw 'CONFIG_INVALID';
      saved.push(config as AppConfig);
      return null;
    });
    fireEvent.click(picked);
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(banner()).toContain('保存失败');
    expect(memory().language).toBe('zh');
    fireEvent.click(screen.getByRole('switch', { name: '静默启动' }));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(saved.at(-1)).toMatchObject({ language: 'zh', silent_start: true });
  });

  it('the local model marks French unsupported and switching stores the language with the cloud provider', async () => {
    await show('system', { language: 'auto', asr: { provider: 'local' } });
    fireEvent.click(screen.getByRole('button', { name: '自动检测' }));
    fireEvent.change(screen.getByPlaceholderText('搜索语言'), { target: { value: 'fr' } });
    const french = screen.getByRole('option', { name: /Français/ });
    expect(french.textContent).toContain('当前模型不支持');
    fireEvent.click(french);
    expect(screen.getByText('「Français」当前模型不支持。')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '切换' }));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(saved.at(-1)).toMatchObject({ language: 'fr', asr: { provider: 'orvane_member' } });
  });

  it('the lab refuses blank rules without asking the native side, and shows the processed text', async () => {
    await show('lab', { text_normalization_enabled: true, text_normalization_rules: '   ' });
    fireEvent.click(screen.getByRole('button', { name: '测试正则' }));
    await act(() => settle());
    expect(screen.getByText('请输入替换规则')).toBeTruthy();
    expect(native.callsOf('test_text_normalization')).toEqual([]);
    fireEvent.change(screen.getByRole('textbox', { name: '替换规则' }), { target: { value: 'a => b' } });
    fireEvent.click(screen.getByRole('button', { name: '测试正则' }));
    await act(() => settle());
    expect(native.callsOf('test_text_normalization')).toEqual([{ testText: '嗯我刚试了一下这个代替语音输入法，感觉识别的非常快呀。', rulesText: 'a => b' }]);
  });
});
