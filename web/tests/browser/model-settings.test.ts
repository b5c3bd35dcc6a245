import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, openFrame, screenshot, type Host } from './harness';
import { scaled } from './time-scale';

const session = browserSession();
const PAGE_CONFIGURED = join(__dirname, '../../../tests/fixtures/e2e/page-configured-services.json');

interface StoredConfig {
  asr?: { provider?: string; volcengine?: { api_key?: string; auth_mode?: string; enabled?: boolean; model?: string; endpoint?: string } };
  ai?: {
    correction?: { provider?: string };
    providers?: { custom_providers?: { id: string; name?: string; api_key?: string; endpoint?: string; model?: string; models?: string[]; enabled?: boolean }[] };
  };
}

// Points the Volcengine speech setting, which has no field in the pages, at the host's fake service.
async function useFakeVolcengine(host: Host, endpoint: string): Promise<void> {
  const config = (await host.invoke('get_config')) as StoredConfig & Record<string, unknown>;
  await host.invoke('save_config', { config: { ...config, asr: { ...config.asr, volcengine: { ...config.asr?.volcengine, endpoint } } }, source: 'test' });
}

async function openModelPage(host: Host, page: Page): Promise<void> {
  await page.getByRole('button', { name: '首页' }).waitFor();
  await host.emit('navigate-to-page', { page: 'model' }, 'main');
  await page.locator('.model-page').waitFor();
}

const stored = (host: Host) => JSON.parse(host.configFile()) as StoredConfig;
const storedProvider = (host: Host, id: string) =>
  (JSON.parse(host.configFile()) as { ai?: { providers?: Record<string, { enabled?: boolean } | undefined> } }).ai?.providers?.[id];

describe('model page against the end-to-end host', () => {
  it.each(['light', 'dark'])('chooses Volcengine speech and a custom correction provider with keys, tests them and saves the choice (%s)', async (theme) => {
    const { host } = await session.launch(JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord' }));
    const services = await host.services();
    await useFakeVolcengine(host, services.volcengine);
    const page = await session.frame({ storage: { 'tutorial-banner-dismissed': 'true' } });
    await openModelPage(host, page);
    await screenshot(page, `model-page-${theme}`);

    // Speech: Volcengine with a key, made the default speech model.
    await page.locator('#asr-providers-section').getByRole('button', { name: '火山引擎' }).click();
    const dialog = page.getByRole('dialog', { name: '火山引擎' });
    await dialog.getByLabel('API Key').fill('volc-test-key');
    await expect(dialog.getByLabel('API Key').getAttribute('type')).resolves.toBe('password');
    await dialog.getByRole('button', { name: '设为默认模型' }).click();
    await dialog.getByText('当前使用').waitFor();
    await dialog.getByRole('button', { name: '运行速度测试' }).click();
    await host.advanceUntil(() => dialog.getByText('识别耗时').isVisible());
    await dialog.getByText(/秒音频识别结果: 你好，Orvane$/).waitFor();
    await screenshot(page, `provider-dialog-volcengine-${theme}`);
    await dialog.locator('.provider-dialog-header').getByRole('button', { name: '关闭' }).click();

    // Correction: a custom OpenAI-compatible provider on the fake language model.
    await page.locator('#llm-providers-section').getByRole('button', { name: /添加服务商/ }).click();
    const custom = page.getByRole('dialog', { name: '自定义服务商' });
    await custom.getByLabel('服务商名称').fill('Loopback LLM');
    const named = page.getByRole('dialog', { name: 'Loopback LLM' });
    await named.getByLabel('Access Token / API Key').fill('llm-test-key');
    await named.getByLabel('Endpoint').fill(services.llm);
    await named.getByText(`请求地址预览: ${services.llm}/chat/completions`).waitFor();
    await named.getByRole('button', { name: /添加模型/ }).click();
    const add = page.getByRole('dialog', { name: /添加自定义模型/ });
    await add.getByRole('textbox').fill('fake-model');
    await add.getByRole('button', { name: '确认' }).click();
    await named.getByRole('button', { name: '测试', exact: true }).click();
    await named.getByText('测试通过 · fake-model').waitFor();
    await named.getByRole('button', { name: '设为快速大模型' }).click();
    await named.getByText('快速大模型', { exact: false }).first().waitFor();
    await screenshot(page, `provider-dialog-custom-llm-${theme}`);
    await named.getByRole('button', { name: '关闭' }).click();

    await page.getByRole('button', { name: '快速大模型' }).getByText('fake-model').waitFor();
    await expect.poll(() => stored(host).ai?.correction?.provider ?? '', { timeout: scaled(10_000) }).toMatch(/^custom_provider_/);
    // What the pages saved is what the real executable dictates with in tests/e2e/page_configured_dictation_test.cpp.
    const saved = stored(host);
    const customId = saved.ai?.correction?.provider ?? '';
    const placeholders = JSON.stringify({
      asr: { provider: saved.asr?.provider, volcengine: saved.asr?.volcengine },
      correction_provider: customId,
      custom_providers: saved.ai?.providers?.custom_providers,
    })
      .replaceAll(customId, '{custom_provider}')
      .replaceAll(services.volcengine, '{volcengine}')
      .replaceAll(services.llm, '{llm}');
    expect(JSON.parse(placeholders)).toEqual(JSON.parse(readFileSync(PAGE_CONFIGURED, 'utf8')));
    await screenshot(page, `model-page-configured-${theme}`);
  });

  it.each(['light', 'dark'])('opens the local model and the account dialogs (%s)', async (theme) => {
    const { host } = await session.launch(JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord' }));
    const page = await session.frame();
    await openModelPage(host, page);
    await page.locator('#asr-providers-section').getByRole('button', { name: 'SenseVoice Small' }).click();
    const local = page.getByRole('dialog', { name: 'SenseVoice Small' });
    await local.getByRole('button', { name: /下载模型/ }).waitFor();
    await screenshot(page, `provider-dialog-local-${theme}`);
    await local.getByRole('button', { name: '关闭' }).click();
    await page.locator('#llm-providers-section').getByRole('button', { name: 'Orvane' }).click();
    await page.getByRole('dialog', { name: 'Orvane' }).getByText('Orvane极速大模型').waitFor();
    await screenshot(page, `provider-dialog-account-${theme}`);
    await page.getByRole('dialog', { name: 'Orvane' }).getByRole('button', { name: '关闭' }).click();
    await page.getByRole('button', { name: '语音识别模型' }).click();
    await page.getByRole('menu').waitFor();
    await screenshot(page, `model-menu-asr-${theme}`);
  });
});

describe('speed test clip against the end-to-end host', () => {
  it('hands out the whole clip and the listen button plays it to its end', async () => {
    const { host, context } = await session.start(JSON.stringify({ config_version: 3, unified_hotkey_mode: 'ShortPressRecord' }));
    const clip = (await host.invoke('get_test_audio')) as number[];
    expect(clip).toHaveLength(308_814);
    expect(String.fromCharCode(...clip.slice(0, 4), ...clip.slice(8, 12))).toBe('RIFFWAVE');

    // The page plays the clip through the audio graph: note each sound it
    // decodes, and when the source that plays it ends.
    await context.addInitScript(() => {
      const sounds: { duration: number; ended: boolean }[] = [];
      window.AudioContext = class extends window.AudioContext {
        override async decodeAudioData(data: ArrayBuffer): Promise<AudioBuffer> {
          const sound = await super.decodeAudioData(data);
          sounds.push({ duration: sound.duration, ended: false });
          return sound;
        }
        override createBufferSource(): AudioBufferSourceNode {
          const source = super.createBufferSource();
          const sound = sounds.at(-1);
          source.addEventListener('ended', () => {
            if (sound) sound.ended = true;
          });
          return source;
        }
      };
      (window as unknown as { sounds: typeof sounds }).sounds = sounds;
    });
    await context.addInitScript(() => localStorage.setItem('tutorial-banner-dismissed', 'true'));
    const page = await openFrame(context, host);
    await openModelPage(host, page);
    await page.locator('#asr-providers-section').getByRole('button', { name: '火山引擎' }).click();
    const dialog = page.getByRole('dialog', { name: '火山引擎' });
    await dialog.getByRole('button', { name: '试听测试音频' }).click();
    await dialog.getByRole('button', { name: '播放中' }).waitFor();
    await dialog.getByRole('button', { name: '试听测试音频' }).waitFor({ timeout: scaled(15_000) });
    const played = await page.evaluate(() => (window as unknown as { sounds: { duration: number; ended: boolean }[] }).sounds);
    expect(played).toHaveLength(1);
    const [sound] = played;
    expect(sound?.ended).toBe(true);
    expect(sound?.duration).toBeCloseTo(3.216, 2);
  });
});

describe('add-model sub-dialog against the end-to-end host', () => {
  // Enter confirms the sub-dialog and ends there: focus goes back to the add
  // button, the provider's switch keeps its state and the model is saved.
  it.each([
    { provider: 'openai_compatible', button: 'OpenAI 兼容', dialog: /OpenAI 兼容/, enabled: true },
    { provider: 'openai_compatible', button: 'OpenAI 兼容', dialog: /OpenAI 兼容/, enabled: false },
    { provider: 'codex_oauth', button: 'Codex OAuth', dialog: /Codex OAuth/, enabled: false },
  ])('Enter adds the model to $provider and leaves it enabled=$enabled', async ({ provider, button, dialog: dialogName, enabled }) => {
    const record = { enabled, endpoint: 'http://127.0.0.1:9/v1', api_key: 'sk-test', model: 'gpt-test' };
    const { host } = await session.launch(JSON.stringify({ config_version: 3, unified_hotkey_mode: 'ShortPressRecord', ai: { providers: { [provider]: record } } }));
    const page = await session.frame({ storage: { 'tutorial-banner-dismissed': 'true' } });
    await openModelPage(host, page);
    await page.locator('#llm-providers-section').getByRole('button', { name: button }).first().click();
    const dialog = page.getByRole('dialog', { name: dialogName });
    const enableSwitch = dialog.locator('.provider-dialog-header').getByRole('switch');
    await expect.poll(() => enableSwitch.getAttribute('aria-checked')).toBe(String(enabled));
    const add = dialog.getByRole('button', { name: /添加模型/ });
    await add.click();
    const sub = page.getByRole('dialog', { name: /添加/ }).last();
    await sub.getByRole('textbox').pressSequentially('typed-model');
    await page.keyboard.press('Enter');
    await sub.waitFor({ state: 'detached' });
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent ?? '')).toMatch(/添加模型/);
    await dialog.getByText('typed-model').first().waitFor();
    await screenshot(page, `provider-dialog-model-added-${provider}-${String(enabled)}`);
    await expect.poll(() => JSON.stringify(storedProvider(host, provider) ?? null), { timeout: scaled(10_000) }).toContain('typed-model');
    expect(storedProvider(host, provider)?.enabled ?? false).toBe(enabled);
    expect(await enableSwitch.getAttribute('aria-checked')).toBe(String(enabled));
  });
});

describe('local model download against the end-to-end host', () => {
  it.each(['light', 'dark'])('downloads, pauses, resumes to ready, and the model becomes the speech model (%s)', async (theme) => {
    const { host } = await session.launch(JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord' }));
    await host.modelServer();
    const page = await session.frame({ storage: { 'tutorial-banner-dismissed': 'true' } });
    await openModelPage(host, page);
    await page.locator('#asr-providers-section').getByRole('button', { name: 'SenseVoice Small' }).click();
    const dialog = page.getByRole('dialog', { name: 'SenseVoice Small' });
    // The stand-in model's vocabulary already waits in the download folder, which may read as a partial download.
    await dialog.getByRole('button', { name: /下载模型|继续/ }).click();
    await host.advanceUntil(async () => (await dialog.getByRole('progressbar').getAttribute('aria-valuenow')) === '25');
    await screenshot(page, `provider-dialog-local-downloading-${theme}`);
    await dialog.getByRole('button', { name: '暂停' }).click();
    // The rest of the file comes only once the pause has been taken: released
    // first, a loaded machine finished the download before the pause reached it.
    await expect.poll(async () => (await host.state()).answered.some((call) => call.command === 'pause_model_download')).toBe(true);
    await host.modelServer(true);
    await host.advanceUntil(() => dialog.getByText('已暂停').first().isVisible());
    await dialog.getByText('58 / 230 MB').waitFor();
    await screenshot(page, `provider-dialog-local-paused-${theme}`);
    await dialog.getByRole('button', { name: '继续' }).click();
    await host.advanceUntil(() => dialog.getByText("模型路径").isVisible());
    await dialog.getByText('当前使用').waitFor();
    await screenshot(page, `provider-dialog-local-ready-${theme}`);
    await dialog.getByRole('button', { name: '关闭' }).click();
    await page.getByRole('button', { name: '语音识别模型' }).getByText('SenseVoice Small').waitFor();
    await expect.poll(() => stored(host).asr?.provider).toBe('local');
  }, 90_000);
});

describe('settings page against the end-to-end host', () => {
  it.each(['light', 'dark'])('shows each section; the lab tests rules through the native side; a bad proxy is refused (%s)', async (theme) => {
    const { host } = await session.launch(JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } }));
    const page = await session.frame();
    await page.getByRole('button', { name: '首页' }).waitFor();
    for (const section of ['hotkey', 'recording', 'system', 'lab', 'about'] as const) {
      await host.emit('navigate-to-page', { page: 'settings', section }, 'main');
      await page.locator(`.settings-page[data-section="${section}"]`).waitFor();
      await screenshot(page, `settings-${section}-${theme}`);
    }
    await host.emit('navigate-to-page', { page: 'settings', section: 'lab' }, 'main');
    await page.getByRole('switch', { name: '文本正则化' }).click();
    await page.getByRole('textbox', { name: '替换规则' }).fill('代替语音输入法 => Orvane语音输入法');
    await page.getByRole('button', { name: '测试正则' }).click();
    await page.getByText('嗯我刚试了一下这个Orvane语音输入法，感觉识别的非常快呀。').waitFor();
    await screenshot(page, `settings-lab-tested-${theme}`);
    await expect.poll(() => (JSON.parse(host.configFile()) as { text_normalization_rules?: string }).text_normalization_rules).toBe('代替语音输入法 => Orvane语音输入法');

    await host.emit('navigate-to-page', { page: 'settings', section: 'system' }, 'main');
    await page.getByRole('button', { name: '代理模式' }).click();
    await page.getByRole('option', { name: '自定义代理' }).click();
    await page.getByText('保存失败').waitFor();
    await page.getByText('代理地址格式无效，请检查后重试').waitFor();
    await page.getByPlaceholder('http://127.0.0.1:7890').fill('socks5://127.0.0.1:1080');
    await page.getByText('支持 HTTP / HTTPS / SOCKS5 代理地址').waitFor();
    await expect.poll(() => (JSON.parse(host.configFile()) as { network?: { proxy_url?: string } }).network?.proxy_url).toBe('socks5://127.0.0.1:1080');
    await page.locator('.language-picker .select-button').click();
    await page.getByPlaceholder('搜索语言').waitFor();
    await screenshot(page, `settings-language-picker-${theme}`);
  }, 90_000);
});
