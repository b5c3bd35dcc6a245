import { describe, expect, it } from 'vitest';
import { browserSession, openPage, screenshot } from './harness';

const session = browserSession();

const DAY = 86_400;

describe('home page', () => {
  it.each(['light', 'dark'])('a seeded history of 120 records pages by scrolling, grouped by full date (%s)', async (theme) => {
    const now = Math.floor(Date.now() / 1000);
    const history = Array.from({ length: 120 }, (_, index) => ({
      id: `r${String(index).padStart(3, '0')}`,
      text: `第 ${index} 条记录 dictated text`,
      timestamp: now - index * 600,
      audio_file: '',
      duration_ms: 30_000,
      status: 'success',
      record_type: 'voice_input',
    }));
    // The same day one year earlier: a group of its own.
    history.push({ ...history[0], id: 'last-year', text: '去年的记录', timestamp: now - 365 * DAY } as (typeof history)[0]);
    const { host, context } = await session.start(JSON.stringify({ config_version: 3, theme }), { history });
    await context.addInitScript(() => {
      localStorage.setItem('hasCompletedOnboarding', 'true');
      localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true');
    });
    const page = await openPage(context, host, 'index.html');
    const cards = page.locator('.page[data-page="home"] .history-card');
    await expect.poll(() => cards.count()).toBe(50);
    await screenshot(page, `home-history-${theme}`);
    for (const expected of [100, 121]) {
      await page.locator('.home-page').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
      await expect.poll(() => cards.count()).toBe(expected);
    }
    await page.getByText('···').waitFor();
    await page.locator('.home-page').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    const lastYear = new Date((now - 365 * DAY) * 1000);
    const label = `${lastYear.getFullYear()}年${lastYear.getMonth() + 1}月${lastYear.getDate()}日`;
    await expect(page.locator('.history-day-label').last().textContent()).resolves.toBe(label);
    await screenshot(page, `home-history-end-${theme}`);
  });
});
