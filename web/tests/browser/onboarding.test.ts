import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSession, screenshot } from './harness';

const session = browserSession();

const continueButton = (page: Page) => page.getByRole('button', { name: '继续', exact: true });

async function atStep(page: Page, step: string, shot: string): Promise<void> {
  await page.locator(`.onboarding.shown[data-step="${step}"]`).waitFor();
  await screenshot(page, shot);
}

describe('onboarding', () => {
  // Light: a fresh profile with no config.json at all; dark: a profile whose only setting is the theme.
  it.each([
    ['light', undefined],
    ['dark', JSON.stringify({ config_version: 3, theme: 'dark' })],
  ])('a fresh profile (%s) walks through the seven steps into the application', async (theme, configJson) => {
    const { host } = await session.launch(configJson);
    const page = await session.page('index.html');

    await atStep(page, 'welcome', `onboarding-0-welcome-${theme}`);
    await page.getByRole('button', { name: '开始使用', exact: true }).click();
    await atStep(page, 'shortcut', `onboarding-1-shortcut-${theme}`);
    await expect.poll(() => page.locator('h1').textContent()).toBe('在任何应用，按右 Alt 唤起');
    await continueButton(page).click();
    await atStep(page, 'dictation', `onboarding-2-dictation-${theme}`);
    await continueButton(page).click();
    await atStep(page, 'draft', `onboarding-3-draft-${theme}`);
    await continueButton(page).click();

    // The role goes into the role line of the built-in "关于我" note.
    await atStep(page, 'role', `onboarding-4-role-${theme}`);
    await expect(continueButton(page).isDisabled()).resolves.toBe(true);
    await page.getByRole('radio', { name: '其他', exact: true }).click();
    await page.getByLabel('你的工作角色').fill('   ');
    await expect(continueButton(page).isDisabled()).resolves.toBe(true);
    await page.getByRole('radio', { name: '开发者', exact: true }).click();
    await continueButton(page).click();
    await atStep(page, 'privacy', `onboarding-5-privacy-${theme}`);
    expect(host.file('memory/knowledge/关于我.md')).toContain('\n- 职业：开发者\n');
    expect(await page.evaluate(() => localStorage.getItem('orv_user_role'))).toBe('developer');
    await continueButton(page).click();
    await atStep(page, 'model', `onboarding-6-model-${theme}`);

    // Signed out, the account's models need a sign-in; closing its dialog leaves the flow here.
    await page.getByRole('button', { name: '开始使用Orvane' }).click();
    await page.locator('.sign-in-dialog.sign-in-onboarding').waitFor();
    await screenshot(page, `onboarding-6-model-signin-${theme}`);
    await page.locator('.sign-in-dialog').getByRole('button', { name: '关闭' }).click();
    await page.locator('.sign-in-dialog').waitFor({ state: 'detached' });
    await page.getByRole('radio', { name: /使用第三方模型/ }).click();
    await page.getByRole('button', { name: '设置模型服务' }).click();

    await page.locator('.app-frame').waitFor();
    await expect.poll(() => page.locator('.page[data-page="model"]').isVisible()).toBe(true);
    await page.getByRole('button', { name: '首页' }).click();
    await page.locator('.home-page').waitFor();
    await screenshot(page, `onboarding-home-${theme}`);
    await expect(page.getByRole('dialog').count()).resolves.toBe(0);
    const config = JSON.parse(host.configFile()) as { unified_hotkey?: { keys: string[] }; unified_hotkey_mode?: string };
    expect(config.unified_hotkey?.keys).toEqual(['RAlt']);
    expect(config.unified_hotkey_mode).toBe('ShortPressRecord');
    const autostart = await page.evaluate(async () => {
      const response = await fetch('/__orvane/invoke?window=main&cmd=plugin%3Aautostart%7Cis_enabled', { method: 'POST', body: '{}' });
      return (await response.json()) as { ok: boolean; value: unknown };
    });
    expect(autostart).toEqual({ ok: true, value: true });
    const calls = (await host.state()).calls.map((call) => call.command);
    expect(calls).toContain('pause_global_hotkeys');
    expect(calls).toContain('resume_global_hotkeys');

    // Onboarding is over for good: a new start goes straight to the frame.
    await page.reload();
    await page.locator('.app-frame').waitFor();
    await screenshot(page, `onboarding-done-${theme}`);
  });
});
