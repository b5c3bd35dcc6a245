import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSession, openFrame, screenshot, type Host } from './harness';

const session = browserSession();

const UNIFIED = { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } };
const config = (theme: string, extra: Record<string, unknown> = {}) => JSON.stringify({ config_version: 3, theme, ...UNIFIED, ...extra });

// An 8x8 PNG of one colour.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGMwaHiAFTEMLQkA5wJkAQ+XTigAAAAASUVORK5CYII=',
  'base64',
);

// A desktop-entry folder as XDG_DATA_DIRS names it: three applications, two with icon files.
function desktopEntries(): string {
  const base = mkdtempSync(join(tmpdir(), 'orvane-desktop-'));
  const applications = join(base, 'applications');
  mkdirSync(applications);
  // The catalog tells applications apart by their programs.
  const entry = (name: string, program: string, icon: boolean) => {
    if (icon) writeFileSync(join(base, `${name}.png`), PNG);
    writeFileSync(
      join(applications, `org.example.${name}.desktop`),
      ['[Desktop Entry]', 'Type=Application', `Name=${name}`, `Exec=${program}`, ...(icon ? [`Icon=${join(base, `${name}.png`)}`] : []), ''].join('\n'),
    );
  };
  entry('Kate', '/bin/cat', true);
  entry('Lark', '/bin/ls', true);
  entry('Notes', '/bin/echo', false);
  return base;
}

const section = (host: Host) => (JSON.parse(host.configFile()) as { ai?: { memory_learning?: Record<string, unknown> } }).ai?.memory_learning ?? {};

async function openHome(theme: string, extra: Record<string, unknown> = {}): Promise<{ host: Host; page: Page }> {
  const data = desktopEntries();
  const { host, context } = await session.start(config(theme, extra), {
    desktopApps: true,
    // The data folders hold only the fixture; the system's settings schemas stay found.
    env: { XDG_DATA_DIRS: data, XDG_DATA_HOME: join(data, 'home'), GSETTINGS_SCHEMA_DIR: '/usr/share/glib-2.0/schemas' },
  });
  const page = await openFrame(context, host);
  await page.locator('.recall-card').waitFor();
  return { host, page };
}

describe('Total Recall on the home page', () => {
  it.each(['light', 'dark'])('the switch asks once, then saves directly; a refused save is shown (%s)', async (theme) => {
    const { host, page } = await openHome(theme);
    const toggle = page.locator('.recall-card').getByRole('switch');
    await screenshot(page, `recall-card-off-${theme}`);
    await toggle.click();
    await page.getByRole('button', { name: '确认开启' }).waitFor();
    await screenshot(page, `recall-enable-dialog-${theme}`);
    await page.getByRole('button', { name: '确认开启' }).click();
    await expect.poll(() => section(host)).toMatchObject({ total_recall_enabled: true, total_recall_confirmed: true, capture_scope: 'wechat' });
    await page.getByText('正在记录沟通截图').waitFor();
    await toggle.click();
    await expect.poll(() => section(host).total_recall_enabled).toBe(false);
    await toggle.click();
    await expect.poll(() => section(host).total_recall_enabled).toBe(true);
    expect(await page.getByRole('button', { name: '确认开启' }).count()).toBe(0);

    await host.refuseWrites(true);
    await toggle.click();
    await page.locator('.recall-card').getByText('保存失败').waitFor();
    // The stored value is back in the switch.
    await expect.poll(() => toggle.getAttribute('aria-checked')).toBe('true');
    await screenshot(page, `recall-card-save-failed-${theme}`);
    await host.refuseWrites(false);
    expect(section(host).total_recall_enabled).toBe(true);
  });

  it.each(['light', 'dark'])('the settings dialog toggles pills, adds from the picker and removes with the key (%s)', async (theme) => {
    const { host, page } = await openHome(theme);
    await page.locator('.recall-card').getByRole('button', { name: '设置' }).click();
    const dialog = page.locator('.recall-settings-dialog');
    await dialog.getByRole('button', { name: '飞书' }).click();
    await screenshot(page, `recall-settings-${theme}`);
    await dialog.getByRole('button', { name: '+ 添加应用' }).click();
    const picker = page.locator('.recall-picker');
    const row = (label: string) => picker.locator('.recall-picker-row', { hasText: label });
    await row('Notes').waitFor();
    // Both icon files arrive, one fetch after the other; the entry without one keeps its letter.
    await expect.poll(() => picker.locator('img.recall-app-icon').count()).toBe(2);
    expect(await row('Notes').locator('.letter').textContent()).toBe('N');
    await screenshot(page, `recall-picker-${theme}`);
    const search = picker.getByRole('searchbox', { name: '搜索已安装应用' });
    await search.fill('kat');
    await expect.poll(() => picker.locator('.recall-picker-row').count()).toBe(1);
    await row('Kate').click();
    await search.fill('');
    await row('Lark').click();
    await picker.getByRole('button', { name: '添加 2 个应用' }).click();
    await dialog.getByRole('button', { name: '移除Lark' }).click();
    await screenshot(page, `recall-settings-added-${theme}`);
    await dialog.getByRole('button', { name: '保存设置' }).click();
    await expect.poll(() => section(host).custom_apps).toEqual([expect.objectContaining({ label: 'Kate', executable_path: '/usr/bin/cat' })]);
    const [kate] = section(host).custom_apps as { id: string }[];
    expect(section(host).enabled_apps).toEqual(['wechat', 'feishu', `custom:${kate?.id}`]);
  });

  it('the lab switch hides the home page entry', async () => {
    const { host, page } = await openHome('light');
    await page.getByRole('button', { name: '用户中心' }).click();
    await page.locator('.user-menu').getByRole('button', { name: '设置' }).click();
    await page.getByRole('button', { name: '实验室' }).click();
    await page.getByRole('switch', { name: '全面回忆' }).click();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('.recall-card').count()).toBe(0);
    await expect.poll(() => section(host).recall_homepage_visible).toBe(false);
  });
});
