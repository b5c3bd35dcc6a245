import { describe, expect, it } from 'vitest';
import { browserSession, screenshot, toneWav } from './harness';
import { scaled } from './time-scale';

const session = browserSession();

const DAY = 86_400;
const UNIFIED = { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } };

const config = (theme: string) => JSON.stringify({ config_version: 3, theme, ...UNIFIED });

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
    // Two records of the same second, stored in the other order: the smaller id comes first.
    history[1] = { ...history[1], timestamp: now } as (typeof history)[0];
    history.reverse();
    // The same day one year earlier: a group of its own.
    history.push({ ...history[0], id: 'last-year', text: '去年的记录', timestamp: now - 365 * DAY } as (typeof history)[0]);
    await session.launch(config(theme), { history });
    const page = await session.frame();
    const cards = page.locator('.page[data-page="home"] .history-card');
    // The list holds only the cards near the view; each tells how many records are paged in.
    const paged = () => cards.first().getAttribute('aria-setsize');
    await expect.poll(paged).toBe('50');
    expect(await cards.evaluateAll((list) => list.slice(0, 3).map((card) => card.getAttribute('data-record-id')))).toEqual(['r000', 'r001', 'r002']);
    await screenshot(page, `home-history-${theme}`);
    for (const expected of ['100', '121']) {
      await page.locator('.home-page').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
      await expect.poll(paged).toBe(expected);
    }
    await expect.poll(() => page.locator('.history-end').textContent()).toBe('···');
    await page.locator('.home-page').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    const lastYear = new Date((now - 365 * DAY) * 1000);
    const label = `${lastYear.getFullYear()}年${lastYear.getMonth() + 1}月${lastYear.getDate()}日`;
    // The last group is paged in after the scroll: wait for it rather than read the label once.
    await expect.poll(() => page.locator('.history-day-label').last().textContent()).toBe(label);
    await page.getByRole('button', { name: '回到顶部' }).waitFor();
    await screenshot(page, `home-history-end-${theme}`);
  });

  it.each(['light', 'dark'])('a history of 5,000 records keeps a bounded number of cards in the page down to its last record (%s)', async (theme) => {
    const now = Math.floor(Date.now() / 1000);
    // Some texts wrap over several lines, so the rows differ in height. The last record
    // is from a year earlier: a day of its own, its header right above it.
    const history = Array.from({ length: 5_000 }, (_, index) => ({
      id: `h${String(index).padStart(4, '0')}`,
      text: index % 7 === 0 ? `第 ${index} 条 ${'很长的一段听写文字，'.repeat(30)}` : `第 ${index} 条记录`,
      timestamp: index === 4_999 ? now - 365 * DAY : now - index * 300,
      audio_file: '',
      duration_ms: 10_000,
      status: 'success',
      record_type: 'voice_input',
    }));
    const { host, context } = await session.launch(config(theme), { history });
    const page = await session.frame();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
    const home = page.locator('.home-page');
    const cards = page.locator('.page[data-page="home"] .history-card');
    const card = (id: string) => page.locator(`.history-card[data-record-id="${id}"]`);
    await card('h0000').waitFor();

    // Scroll to the bottom until every page is in; the page never holds more than a window of cards.
    let most = 0;
    await expect
      .poll(
        async () => {
          most = Math.max(most, await cards.count());
          await home.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
          return page.locator('.history-end').textContent();
        },
        { timeout: scaled(120_000), interval: 20 },
      )
      .toBe('···');
    // The rows measured on the way settle the list's height; at its bottom stands the last record.
    const toBottom = async () => {
      most = Math.max(most, await cards.count());
      const atBottom = await home.evaluate((element) => {
        const reached = element.scrollHeight - element.scrollTop - element.clientHeight < 1;
        element.scrollTo({ top: element.scrollHeight });
        return reached;
      });
      return atBottom && (await card('h4999').isVisible());
    };
    await expect.poll(toBottom, { timeout: scaled(60_000) }).toBe(true);
    most = Math.max(most, await cards.count());
    expect(await cards.first().getAttribute('aria-setsize')).toBe('5000');
    expect(most).toBeLessThanOrEqual(40);
    const lastYear = new Date((now - 365 * DAY) * 1000);
    await expect(page.locator('.history-day-label').last().textContent()).resolves.toBe(
      `${lastYear.getFullYear()}年${lastYear.getMonth() + 1}月${lastYear.getDate()}日`,
    );
    await screenshot(page, `home-history-5000-end-${theme}`);

    // The last card's menu, detail and copied toast work in the windowed list.
    await card('h4998').hover();
    await card('h4998').getByRole('button', { name: '复制文本' }).click();
    await card('h4998').getByText('已复制').waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(history[4_998]?.text);
    await card('h4997').hover();
    await card('h4997').getByRole('button', { name: '更多' }).click();
    await screenshot(page, `home-history-5000-menu-${theme}`);
    await card('h4997').getByRole('menuitem', { name: '查看详情' }).click();
    await page.getByRole('dialog').getByText('第 4997 条记录').first().waitFor();
    await page.getByRole('dialog').getByRole('button', { name: '关闭' }).click();

    // Back at the top, the newest record is in the page again and the oldest is gone.
    await page.getByRole('button', { name: '回到顶部' }).click();
    await card('h0000').waitFor();
    await card('h4999').waitFor({ state: 'detached' });
    expect(await cards.count()).toBeLessThanOrEqual(40);
  }, 180_000);

  it.each(['light', 'dark'])('plays, retries, shows every stage of, deletes and clears records (%s)', async (theme) => {
    const now = Math.floor(Date.now() / 1000);
    const dictation = { audio_file: '', duration_ms: 2_000, record_type: 'voice_input', status: 'success' };
    const history = [
      {
        ...dictation,
        id: 'staged',
        timestamp: now,
        audio_file: 'recordings/staged.wav',
        original_text: '嗯 你好 世界',
        normalized_text: '你好世界',
        ai_corrected_text: '你好，世界',
        text: '你好，世界！',
        asr_provider: 'local',
        asr_model: 'sensevoice',
        asr_duration_ms: 500,
        ai_duration_ms: 1_500,
        ai_model: 'gpt-4o-mini',
        ai_token_usage: { prompt_tokens: 1234, completion_tokens: 56, total_tokens: 1290 },
      },
      { ...dictation, id: 'failed', timestamp: now - 60, audio_file: 'recordings/failed.wav', status: 'error', text: '' },
      { ...dictation, id: 'unwanted', timestamp: now - 120, text: '这条要删除' },
    ];
    const wav = toneWav();
    const { host } = await session.launch(config(theme), {
      history,
      localModel: true,
      files: {
        'recordings/staged.wav': wav,
        'recordings/failed.wav': wav,
        'memory/.total-recall/events/2026-12-18.jsonl': Buffer.from('{}\n'),
      },
    });
    const page = await session.frame();
    const card = (id: string) => page.locator(`.history-card[data-record-id="${id}"]`);
    const menuEntry = async (id: string, name: string) => {
      await card(id).hover();
      await card(id).getByRole('button', { name: '更多' }).click();
      await card(id).getByRole('menuitem', { name }).click();
    };
    await card('staged').waitFor();
    await screenshot(page, `home-records-${theme}`);

    // Every stage of the text, with the models and times.
    await card('staged').click();
    const detail = page.getByRole('dialog');
    await expect(detail.locator('.detail-block').allTextContents()).resolves.toEqual([
      '原始文本嗯 你好 世界',
      '文本正则化后你好世界',
      '优化后你好，世界',
      '最终文本你好，世界！',
    ]);
    await expect(detail.locator('.detail-usage').textContent()).resolves.toBe(
      '语音模型 SenseVoice Small · 0.5s大模型 gpt-4o-mini · 1.0s输入 1,234 tokens · 输出 56 tokens',
    );
    await screenshot(page, `home-record-detail-${theme}`);
    await detail.getByRole('button', { name: '关闭' }).click();

    // Playback: the recording's bytes play, and the card shows it until the half second is over.
    await menuEntry('staged', '播放录音');
    await expect.poll(async () => (await host.state()).calls.some((call) => call.command === 'get_recording_audio')).toBe(true);
    await expect.poll(() => card('staged').getAttribute('class')).toContain('playing');
    await expect.poll(() => card('staged').getAttribute('class'), { timeout: scaled(15_000) }).not.toContain('playing');

    // A failed recognition retried with the local model becomes a record with text.
    await expect(card('failed').textContent()).resolves.toContain('语音识别失败');
    await menuEntry('failed', '重新转写');
    await host.advanceUntil(async () => !((await card('failed').textContent()) ?? '').includes('语音识别失败'));
    await expect.poll(() => card('failed').locator('.history-text').textContent()).toContain('你好');

    await card('unwanted').hover();
    await card('unwanted').getByRole('button', { name: '删除记录' }).click();
    await page.getByRole('dialog').getByText('这条要删除').waitFor();
    await screenshot(page, `home-delete-dialog-${theme}`);
    await page.getByRole('dialog').getByRole('button', { name: '删除' }).click();
    await card('unwanted').waitFor({ state: 'detached' });
    // Gone from the store too: a new start of the page lists the rest without it.
    await page.reload();
    await card('failed').waitFor();
    await expect(card('unwanted').count()).resolves.toBe(0);

    await page.locator('.history-day-header').getByRole('button', { name: '更多' }).click();
    await page.getByRole('menuitem', { name: '清空记录' }).click();
    await page.getByRole('dialog').getByText('此操作将永久删除列表中的所有文字与语音记录，且无法恢复。').waitFor();
    await screenshot(page, `home-clear-dialog-${theme}`);
    await page.getByRole('button', { name: '确认清空' }).click();
    await page.locator('.page[data-page="home"]').getByText('暂无数据').waitFor();
    // The empty history's note and its hint stand on lines of their own.
    const [note, hint] = await page.locator('.hotkey-hint-compact > p').evaluateAll((lines) => lines.map((line) => line.getBoundingClientRect()));
    expect(hint?.top).toBeGreaterThanOrEqual(note?.bottom ?? Infinity);
    // The history and Total Recall both went, so the dialog closes on its own.
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(host.file('recordings/staged.wav')).toBeNull();
    expect(host.file('memory/.total-recall/events/2026-12-18.jsonl')).toBeNull();
    await screenshot(page, `home-cleared-${theme}`);

    await page.getByRole('button', { name: '查看演示' }).click();
    await page.getByRole('dialog').getByText('短按直接说，长按zov').waitFor();
    await screenshot(page, `home-usage-guide-${theme}`);
  });
});
