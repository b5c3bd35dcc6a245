import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSession } from './harness';

const session = browserSession();
const CONFIG = JSON.stringify({ config_version: 3, unified_hotkey_mode: 'ShortPressRecord' });

// Presses Tab `count` times and tells, for each stop, whether it lies inside `selector`.
async function tabStopsInside(page: Page, selector: string, count: number): Promise<boolean[]> {
  const inside: boolean[] = [];
  for (let index = 0; index < count; index++) {
    await page.keyboard.press('Tab');
    inside.push(await page.evaluate((layer) => document.querySelector(layer)?.contains(document.activeElement) === true, selector));
  }
  return inside;
}

describe('layers', () => {
  it('settings take focus and keep every Tab stop; Escape closes only the device dialog, which stops its meter', async () => {
    const { host } = await session.launch(CONFIG);
    const page = await session.frame();
    await page.getByRole('button', { name: '首页' }).waitFor();
    await host.emit('navigate-to-page', { page: 'settings', section: 'recording' }, 'main');
    await page.locator('.settings-page[data-section="recording"]').waitFor();
    expect(await tabStopsInside(page, '.settings-page', 30)).not.toContain(false);

    await page.getByRole('button', { name: '自动选择' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('meter').waitFor();
    expect(await tabStopsInside(page, '[role="dialog"]', 12)).not.toContain(false);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect(page.locator('.settings-page[data-section="recording"]').isVisible()).resolves.toBe(true);
    const commands = async () => (await host.state()).calls.map((call) => call.command);
    await expect.poll(commands).toEqual(expect.arrayContaining(['stop_volume_monitoring', 'stop_device_monitoring']));

    // Open again, then leave the settings by navigation: the dialog goes with them and does not come back.
    await page.getByRole('button', { name: '自动选择' }).click();
    await dialog.getByRole('meter').waitFor();
    const stopsBefore = (await host.state()).calls.filter((call) => call.command === 'stop_volume_monitoring').length;
    await host.emit('navigate-to-page', { page: 'home' }, 'main');
    await dialog.waitFor({ state: 'detached' });
    const stops = async () => (await host.state()).calls.filter((call) => call.command === 'stop_volume_monitoring').length;
    await expect.poll(stops).toBe(stopsBefore + 1);
    await host.emit('navigate-to-page', { page: 'settings', section: 'recording' }, 'main');
    await page.locator('.settings-page[data-section="recording"]').waitFor();
    await expect(page.getByRole('dialog').count()).resolves.toBe(0);
  });

  it('the provider dialog takes focus, keeps every Tab stop inside and gives focus back when it closes', async () => {
    const { host } = await session.launch(CONFIG);
    const page = await session.frame();
    await page.getByRole('button', { name: '首页' }).waitFor();
    await host.emit('navigate-to-page', { page: 'model' }, 'main');
    await page.locator('.model-page').waitFor();
    const opener = page.locator('#asr-providers-section').getByRole('button', { name: '火山引擎' });
    await opener.click();
    const dialog = page.getByRole('dialog', { name: '火山引擎' });
    await dialog.waitFor();
    await expect(page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement))).resolves.toBe(true);
    expect(await tabStopsInside(page, '[role="dialog"]', 24)).not.toContain(false);
    await dialog.locator('.provider-dialog-header').getByRole('button', { name: '关闭' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect(opener.evaluate((element) => element === document.activeElement)).resolves.toBe(true);
  });
});
