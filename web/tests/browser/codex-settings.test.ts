import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, screenshot, type Host } from './harness';
import { FakeCodex, noCodexEnv } from './fake-codex';

const session = browserSession();
let codex: FakeCodex | undefined;
afterEach(() => {
  codex?.remove();
  codex = undefined;
});

interface StoredCodex {
  ai?: {
    providers?: Record<string, { enabled?: boolean; model?: string; custom_models?: string[]; service_tier?: string } | undefined>;
    input_assistant?: { provider?: string; model?: string; reasoning_effort?: string; service_tier?: string };
    codex_network?: { proxy_mode?: string; proxy_url?: string; no_proxy?: string };
  };
}
const stored = (host: Host) => JSON.parse(host.configFile()) as StoredCodex;

async function openProvider(host: Host, page: Page, name: string) {
  await page.getByRole('button', { name: '首页' }).waitFor();
  await host.emit('navigate-to-page', { page: 'model' }, 'main');
  await page.locator('#llm-providers-section').getByRole('button', { name }).click();
  return page.getByRole('dialog', { name });
}

const config = (theme = 'light', extra: object = {}) => JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord', ...extra });

describe('Codex providers in the provider dialog', () => {
  it('enabling 本机 Codex without a Codex program leaves it off with the reason', async () => {
    const { host } = await session.launch(config(), { env: noCodexEnv() });
    const page = await session.frame();
    const dialog = await openProvider(host, page, '本机 Codex');
    await dialog.getByRole('switch').click();
    await dialog.getByText('未找到可用的 Codex CLI。').waitFor();
    await dialog.getByText('不可用').waitFor();
    expect(await dialog.getByRole('switch').getAttribute('aria-checked')).toBe('false');
    expect(stored(host).ai?.providers?.local_codex?.enabled).not.toBe(true);
  });

  it.each(['light', 'dark'])('enables 本机 Codex with the program found, tests models and saves the form (%s)', async (theme) => {
    codex = new FakeCodex();
    const { host } = await session.launch(config(theme), { env: codex.env() });
    const page = await session.frame();
    const dialog = await openProvider(host, page, '本机 Codex');
    await dialog.getByRole('switch').click();
    await dialog.getByRole('button', { name: /可用/ }).waitFor();
    await dialog.getByText('codex-cli 0.177.3').waitFor();
    await expect.poll(() => stored(host).ai?.providers?.local_codex?.enabled).toBe(true);

    // Several profiles: the test asks which, with the first chosen.
    await dialog.getByRole('button', { name: '测试', exact: true }).click();
    const choose = page.getByRole('dialog', { name: '选择测试模型' });
    expect(await choose.getByRole('radio', { name: 'gpt-5.6-sol' }).isChecked()).toBe(true);
    await choose.getByRole('button', { name: '开始测试' }).click();
    await dialog.getByText('测试通过 · gpt-5.6-sol').waitFor();

    // A preset cannot be added again; a user-added model is saved with its effort.
    await dialog.getByRole('button', { name: /添加模型/ }).click();
    const add = page.getByRole('dialog', { name: '添加模型' });
    await add.getByRole('textbox').fill(' gpt-5.5 ');
    await add.getByText('模型已存在').waitFor();
    await add.getByRole('textbox').fill('broken-model');
    await add.getByRole('button', { name: '确认' }).click();
    await dialog.locator('[data-model="broken-model"]').getByText('自定义').waitFor();
    await dialog.getByRole('button', { name: '推理强度' }).click();
    await dialog.getByRole('option', { name: 'high', exact: true }).click();
    await dialog.getByRole('radio', { name: '手动' }).click();
    await screenshot(page, `provider-dialog-local-codex-${theme}`);
    await expect.poll(() => stored(host).ai?.codex_network).toEqual({ proxy_mode: 'manual', proxy_url: 'http://127.0.0.1:7897', no_proxy: '127.0.0.1,localhost' });
    expect(stored(host).ai?.providers?.local_codex?.custom_models).toEqual(['broken-model']);

    await dialog.getByRole('button', { name: '测试', exact: true }).click();
    await choose.getByRole('radio', { name: 'broken-model' }).check();
    await choose.getByRole('button', { name: '开始测试' }).click();
    await dialog.getByText('本机 Codex 模型测试失败，请检查模型 ID、推理强度、网络连接和账号权限后重试').waitFor();
    await dialog.getByRole('button', { name: /失败/ }).waitFor();

    await dialog.locator('[data-model="gpt-5.5"]').getByRole('button', { name: '设为高级大模型' }).click();
    await expect.poll(() => stored(host).ai?.input_assistant).toMatchObject({ provider: 'local_codex', model: 'gpt-5.5', reasoning_effort: 'high', service_tier: 'priority' });
    await dialog.locator('.provider-dialog-header').getByRole('button', { name: '关闭' }).click();
    await page.getByRole('button', { name: '高级大模型' }).getByText('gpt-5.5').waitFor();
  });

  it.each(['light', 'dark'])('signs Codex OAuth in with the device code and out again (%s)', async (theme) => {
    codex = new FakeCodex();
    const { host } = await session.launch(config(theme), { env: codex.env() });
    const page = await session.frame();
    const dialog = await openProvider(host, page, 'Codex OAuth');
    await dialog.locator('.codex-account').getByText('未登录').waitFor();
    await dialog.getByRole('button', { name: '授权 Codex' }).click();
    await dialog.getByText('授权码').waitFor();
    await dialog.getByText('ABCD-1234').waitFor();
    await dialog.getByRole('button', { name: /等待授权/ }).waitFor();
    await expect.poll(async () => (await host.state()).opened).toContain('url https://auth.example/device');
    await screenshot(page, `provider-dialog-codex-oauth-signing-in-${theme}`);

    codex.approveSignIn();
    await dialog.getByText('me@example.org · pro').waitFor();
    await dialog.locator('.codex-account').getByText('已登录').waitFor();
    expect(await dialog.getByText('授权码').count()).toBe(0);
    await screenshot(page, `provider-dialog-codex-oauth-${theme}`);

    await dialog.getByRole('button', { name: '退出授权' }).click();
    await dialog.locator('.codex-account').getByText('未登录').waitFor();
    expect(codex.signedIn).toBe(false);
  });

  it('a probe answering after the dialog closed does not switch the provider on', async () => {
    codex = new FakeCodex();
    const { host } = await session.launch(config(), { env: codex.env() });
    const page = await session.frame();
    await host.hold('start_local_codex_runtime_probe');
    const dialog = await openProvider(host, page, '本机 Codex');
    await dialog.getByRole('switch').click();
    await dialog.getByRole('button', { name: /检查中/ }).waitFor();
    await dialog.locator('.provider-dialog-header').getByRole('button', { name: '关闭' }).click();
    await page.locator('#llm-providers-section').getByRole('button', { name: 'Codex OAuth' }).click();
    const oauth = page.getByRole('dialog', { name: 'Codex OAuth' });
    await oauth.locator('.codex-account').getByText('未登录').waitFor();
    await host.release('start_local_codex_runtime_probe');
    // A save and a read of the open dialog after the late answer arrived.
    const reads = async () => (await host.state()).calls.filter((call) => call.command === 'get_local_codex_account').length;
    await expect.poll(reads).toBe(1);
    await page.waitForTimeout(500);
    await oauth.getByRole('button', { name: '刷新' }).click();
    await expect.poll(reads).toBe(2);
    await oauth.locator('.codex-account').getByText('未登录').waitFor();
    expect(stored(host).ai?.providers?.local_codex?.enabled).not.toBe(true);
    expect(await page.getByRole('dialog', { name: 'Codex OAuth' }).getByText('连接状态').count()).toBe(0);
  });
});
