import { describe, expect, it } from 'vitest';
import { browserSession, screenshot } from './harness';

const session = browserSession();

describe('audio device dialog', () => {
  it.each(['light', 'dark'])("meters the host's microphone: 3 of 6 bars at an RMS level of 0.0125 (%s)", async (theme) => {
    const { host } = await session.launch(JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord' }));
    const page = await session.frame();
    await page.getByRole('button', { name: '首页' }).waitFor();
    await host.emit('navigate-to-page', { page: 'settings', section: 'recording' }, 'main');
    await page.locator('.settings-page[data-section="recording"]').waitFor();
    await page.getByRole('button', { name: '自动选择' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('选择麦克风设备').waitFor();
    const meter = dialog.getByRole('meter');
    await host.advanceUntil(async () => {
      await host.microphone({ level: 0.0125 });
      return (await meter.getAttribute('aria-valuenow')) === '3';
    });
    await expect(dialog.locator('.audio-meter-bar.lit').count()).resolves.toBe(3);
    await screenshot(page, `audio-device-dialog-${theme}`);
    await dialog.getByRole('button', { name: '关闭' }).click();
    // The dialog sends its stops one after another once the close is taken, so they come a moment later.
    await expect
      .poll(async () => (await host.state()).calls.map((call) => call.command))
      .toEqual(expect.arrayContaining(['start_device_monitoring', 'start_volume_monitoring', 'stop_volume_monitoring', 'stop_device_monitoring']));
  });
});
