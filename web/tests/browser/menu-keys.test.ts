import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSession, screenshot } from './harness';

// The menus and the dialogs they open walked with the keyboard alone, as a
// user who never takes the mouse walks them.
const session = browserSession();

const config = JSON.stringify({ config_version: 3, theme: 'light', unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } });

// What has the keyboard: its accessible text, or the tag of a control without one.
const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    return element?.getAttribute('aria-label') ?? element?.textContent.trim() ?? element?.tagName ?? '';
  });

async function press(page: Page, ...keys: string[]): Promise<void> {
  for (const key of keys) await page.keyboard.press(key);
}

describe('the user menu', () => {
  it('walks by arrows into 帮助与反馈 and back; Escape closes the submenu, then the menu, back on 用户中心', async () => {
    await session.launch(config);
    const page = await session.frame();
    await page.getByRole('button', { name: '用户中心' }).focus();
    await press(page, 'Enter');
    await page.locator('.user-menu').waitFor();
    await press(page, 'ArrowDown');
    expect(await focused(page)).toBe('登录 / 注册');
    await press(page, 'ArrowDown', 'ArrowDown');
    expect(await focused(page)).toBe('帮助与反馈');
    await press(page, 'ArrowRight');
    await expect.poll(() => focused(page)).toBe('帮助文档');
    await press(page, 'ArrowDown', 'ArrowDown');
    expect(await focused(page)).toBe('加入用户群');
    await screenshot(page, 'menu-keys-help-submenu');

    await press(page, 'Escape');
    expect(await focused(page)).toBe('帮助与反馈');
    expect(await page.locator('.user-submenu').isVisible()).toBe(false);
    await press(page, 'ArrowDown');
    expect(await focused(page)).toBe('检查更新');
    await press(page, 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp');
    expect(await focused(page)).toBe('检查更新');  // round from the first entry to the last
    await press(page, 'Escape');
    await page.locator('.user-menu').waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('用户中心');
  });

  it('加入用户群 closed with Escape gives the keyboard back to 用户中心, and Enter opens the menu again', async () => {
    await session.launch(config);
    const page = await session.frame();
    await page.getByRole('button', { name: '用户中心' }).focus();
    await press(page, 'Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight');
    await expect.poll(() => focused(page)).toBe('帮助文档');
    await press(page, 'ArrowDown', 'ArrowDown', 'Enter');
    const dialog = page.locator('.contact-dialog');
    await dialog.waitFor();
    await press(page, 'Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('用户中心');
    await press(page, 'Enter');
    await page.locator('.user-menu').waitFor();
  });

  it('检查更新 chosen by Enter in this build says it is not updated in place', async () => {
    await session.launch(config);
    const page = await session.frame();
    await page.getByRole('button', { name: '用户中心' }).focus();
    await press(page, 'Enter', 'End', 'Enter');
    await page.locator('.user-menu').getByRole('button', { name: '此版本不支持应用内更新' }).waitFor();
    expect(await page.locator('.user-menu').textContent()).not.toContain('已是最新版本');
    await screenshot(page, 'menu-keys-update-not-in-place');
  });
});

describe('the history menu', () => {
  it('清空记录 by keys, and Escape on its dialog gives the keyboard back to 更多', async () => {
    const record = { id: 'r1', text: '你好', timestamp: Math.floor(Date.now() / 1000), audio_file: '', duration_ms: 1_000, status: 'success' };
    await session.launch(config, { history: [record] });
    const page = await session.frame();
    await page.locator('.history-day-header').getByRole('button', { name: '更多' }).focus();
    await press(page, 'Enter', 'ArrowDown');
    expect(await focused(page)).toBe('清空记录');
    await press(page, 'Enter');
    const dialog = page.locator('.history-clear-dialog');
    await dialog.waitFor();
    await press(page, 'Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('更多');
    // Escape on the open menu closes it there too.
    await press(page, 'Enter');
    await page.locator('.history-day-header [role="menu"]').waitFor();
    await press(page, 'Escape');
    await page.locator('.history-day-header [role="menu"]').waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('更多');
  });
});

describe('the tray menu', () => {
  it('opens with its first entry under the keys: arrows move, Enter chooses, Escape hides it', async () => {
    const { host } = await session.launch(config);
    const tray = await session.page('tray-menu.html');
    await tray.locator('.tray-menu').waitFor();
    const calls = async () => (await host.state()).calls.filter((call) => call.window === 'tray-menu').map((call) => call.command);
    // Each opening starts from nothing focused: the entry the last one left
    // focused would pass the wait before this opening had put the keys there.
    const opened = async () => {
      await tray.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      await host.emit('orvane://focus', null, 'tray-menu');
      await expect.poll(() => focused(tray)).toBe('显示主窗口');
    };
    await opened();
    await screenshot(tray, 'menu-keys-tray');
    await press(tray, 'ArrowDown');
    expect(await focused(tray)).toBe('退出');
    await press(tray, 'ArrowDown');
    expect(await focused(tray)).toBe('显示主窗口');
    await press(tray, 'Enter');
    await expect.poll(calls).toEqual(expect.arrayContaining(['show_main_window', 'plugin:window|hide']));

    await opened();
    const before = (await calls()).length;
    await press(tray, 'Escape');
    await expect.poll(async () => (await calls()).slice(before)).toEqual(['plugin:window|hide']);
    await opened();
    await press(tray, 'ArrowUp');  // round from the first entry to the last
    expect(await focused(tray)).toBe('退出');
  });
});
