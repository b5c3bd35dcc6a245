import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, screenshot } from './harness';
import { FakeAccountService } from './fake-account';

const session = browserSession();
let account: FakeAccountService | undefined;
afterEach(async () => {
  await account?.stop();
  account = undefined;
});

async function start(theme: string) {
  account = await FakeAccountService.start();
  const started = await session.launch(JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord' }), { accountService: account.base });
  const page = await session.frame();
  await page.getByRole('button', { name: '首页' }).waitFor();
  return { ...started, page, account };
}

async function openSignIn(page: Page) {
  await page.getByRole('button', { name: '用户中心' }).click();
  await page.getByRole('button', { name: '登录 / 注册' }).click();
  return page.locator('.sign-in-dialog');
}

const qrFrame = (page: Page) => page.getByTitle('打开微信，扫一扫登录');

describe('sign-in dialog against the end-to-end host', () => {
  it.each(['light', 'dark'])('onboarding\'s model step signs in with the dialog in its onboarding look and completes (%s)', async (theme) => {
    account = await FakeAccountService.start();
    const fake = account;
    fake.polls = [{ status: 'completed', code: 'code-1' }];
    const { host } = await session.launch(JSON.stringify({ config_version: 3, theme }), { accountService: fake.base });
    await host.hold('login_with_wechat_code');
    const page = await session.page('index.html', { storage: { onboardingStepIndex: '6', onboardingFlowVersion: '6' } });
    await page.locator('.onboarding.shown[data-step="model"]').waitFor();
    await page.getByRole('button', { name: '开始使用Orvane' }).click();
    const dialog = page.locator('.sign-in-dialog.sign-in-onboarding');
    await dialog.getByText('正在登录...').waitFor();
    await screenshot(page, `sign-in-onboarding-${theme}`);
    await host.release('login_with_wechat_code');
    await page.locator('.app-frame').waitFor();
    await page.getByText('微信用户').waitFor();
  });

  it.each(['light', 'dark'])('signs in by the QR page: loading, waiting, two pending polls, exchanging, signed in (%s)', async (theme) => {
    const { host, page } = await start(theme);
    const fake = account as FakeAccountService;
    fake.polls = [{ status: 'pending' }, { status: 'pending' }, { status: 'completed', code: 'code-1' }];
    await host.hold('wechat_get_authorize_url');
    await host.hold('login_with_wechat_code');
    const dialog = await openSignIn(page);
    await dialog.getByText('请使用微信扫码登录').waitFor();
    await screenshot(page, `sign-in-loading-${theme}`);
    expect(await qrFrame(page).count()).toBe(0);

    await host.release('wechat_get_authorize_url');
    await qrFrame(page).waitFor();
    await expect.poll(() => fake.qrQueries().length).toBe(1);
    const [query] = fake.qrQueries();
    expect(query?.get('login_type')).toBe('jssdk');
    expect(query?.get('self_redirect')).toBe('true');
    expect(query?.get('href')).toMatch(/^data:text\/css;base64,/);
    // The stand-in page applied the stylesheet: its title and info lines are hidden.
    const framed = page.frameLocator('iframe[title="打开微信，扫一扫登录"]');
    await expect.poll(() => framed.locator('.title').isHidden()).toBe(true);
    await screenshot(page, `sign-in-waiting-${theme}`);

    await dialog.getByText('正在登录...').waitFor();
    expect(fake.count('/auth/wechat/poll')).toBe(3);
    await screenshot(page, `sign-in-exchanging-${theme}`);
    await host.release('login_with_wechat_code');
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('微信用户').waitFor();
    await expect.poll(() => (JSON.parse(host.configFile()) as { auth?: { user?: { id?: string } } }).auth?.user?.id).toBe('user-1');
    await screenshot(page, `sign-in-completed-${theme}`);
  });

  it.each(['light', 'dark'])('shows an expired and a failed sign-in, and retry asks for a new address (%s)', async (theme) => {
    const { page } = await start(theme);
    const fake = account as FakeAccountService;
    fake.polls = [{ status: 'expired' }];
    const dialog = await openSignIn(page);
    await dialog.getByText('登录已过期，请重试').waitFor();
    await screenshot(page, `sign-in-expired-${theme}`);

    fake.polls = [{ status: 'failed', error: 'code_exchange_failed' }];
    await dialog.getByRole('button', { name: '重试' }).click();
    await dialog.getByText('微信登录失败，请重试').waitFor();
    expect(fake.count('/auth/wechat/authorize')).toBe(2);
    expect(await qrFrame(page).count()).toBe(0);
    await screenshot(page, `sign-in-failed-${theme}`);
    await dialog.getByRole('button', { name: '关闭' }).click();
    await dialog.waitFor({ state: 'detached' });
  });
});

