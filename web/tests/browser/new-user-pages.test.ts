import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSession, contrast, screenshot } from './harness';
import { scaled } from './time-scale';

// The pages as a new user walks them: what each shows at once, in both looks,
// with its icons, and what a key or a failure leaves on the screen.
const session = browserSession();

const config = (theme: string, extra: Record<string, unknown> = {}) =>
  JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true }, ...extra });

async function openUserMenu(page: Page): Promise<void> {
  await page.getByRole('button', { name: '用户中心' }).click();
}

async function openSettings(page: Page, section: string): Promise<Locator> {
  await openUserMenu(page);
  await page.locator('.user-menu').getByRole('button', { name: '设置' }).click();
  await page.locator('.settings-nav').getByRole('button', { name: section }).click();
  return page.locator('.settings-page');
}

// The lines a text element takes, each with its width.
const textLines = (element: Locator) =>
  element.evaluate((node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    const lines = new Map<number, number>();
    for (const rect of range.getClientRects()) {
      if (rect.width > 0) lines.set(Math.round(rect.top), (lines.get(Math.round(rect.top)) ?? 0) + rect.width);
    }
    return [...lines.values()];
  });

// Every element of `elements` that wraps ends on a line of at least two characters.
async function noLoneCharacter(elements: Locator): Promise<void> {
  for (const element of await elements.all()) {
    const lines = await textLines(element);
    const size = await element.evaluate((node) => parseFloat(getComputedStyle(node).fontSize));
    expect(lines.length === 1 || (lines.at(-1) as number) >= 1.9 * size, `${await element.textContent()}: ${JSON.stringify(lines)}`).toBe(true);
  }
}

describe('pages as a new user sees them', () => {
  it.each(['light', 'dark'])('a failed zov record opens the assistant detail: input with command and screenshot, result, timeline (%s)', async (theme) => {
    const now = Math.floor(Date.now() / 1000);
    const failed = {
      id: 'zov-failed',
      text: 'AI 处理失败: 无法连接模型服务，请检查网络、代理或服务地址',
      timestamp: now,
      audio_file: '',
      duration_ms: 3_000,
      status: 'error',
      record_type: 'voice_assistant',
      voice_instruction: '帮我回复他明天下午三点开会',
      screenshot_path: 'screenshots/zov.jpg',
      asr_provider: 'local',
      asr_model: 'sensevoice',
      agent_run_id: 'run-1',
    };
    // A one-pixel JPEG stands in for the reference screenshot.
    const jpeg = Buffer.from(
      '/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=',
      'base64',
    );
    await session.launch(config(theme), { history: [failed], files: { 'screenshots/zov.jpg': jpeg } });
    const page = await session.frame();
    const card = page.locator('.history-card[data-record-id="zov-failed"]');
    await card.getByText('帮我回复他明天下午三点开会').waitFor();
    await card.click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('本次输入').waitFor();
    for (const text of ['语音指令', '帮我回复他明天下午三点开会', '参考画面', '生成结果', '本次没有生成回复正文。']) await dialog.getByText(text, { exact: true }).first().waitFor();
    // The failure stands once, as the notice, not also as the reply.
    expect(await dialog.locator('.detail-section').getByText(failed.text, { exact: true }).count()).toBe(1);
    expect(await dialog.locator('.detail-warning').textContent()).toBe(failed.text);
    expect(await dialog.getByText('原始文本').count()).toBe(0);
    await expect.poll(() => dialog.locator('.history-screenshots img').count()).toBe(1);
    await dialog.getByRole('button', { name: /查看 Agent 完整链路/ }).waitFor();
    await screenshot(page, `zov-failed-detail-${theme}`);
  });

  it('the note editor draws a bullet of its own for every list item of 关于我', async () => {
    await session.launch(config('light'));
    const page = await session.frame();
    await page.locator('.favourite-row[data-pin-key="关于我"] button').click();
    const items = page.locator('.knowledge-editor-root .ProseMirror li');
    await expect.poll(() => items.count()).toBe(6);
    // A bullet that clips its dot through a shared id is drawn for the first item only by a web view
    // that resolves a repeated id to its first use.
    const bullets = await items.evaluateAll((list) =>
      list.map((item) => {
        const label = item.querySelector('.label-wrapper svg');
        const box = label?.getBoundingClientRect();
        return { drawn: Boolean(box && box.width > 0 && label?.querySelector('circle')), references: label?.querySelectorAll('[clip-path], [id]').length ?? -1 };
      }),
    );
    expect(bullets).toEqual(Array.from({ length: 6 }, () => ({ drawn: true, references: 0 })));
    await screenshot(page, 'about-me-bullets');
  });

  it('dark look: the chosen theme segment and access version stand out from their track', async () => {
    await session.launch(config('dark'));
    const page = await session.frame();
    const settings = await openSettings(page, '系统');
    const group = settings.getByRole('radiogroup', { name: '主题' });
    const colours = await group.evaluate((track) => ({
      track: getComputedStyle(track).backgroundColor,
      chosen: getComputedStyle(track.querySelector('button.active') as Element).backgroundColor,
    }));
    expect(contrast(colours.track, colours.chosen), JSON.stringify(colours)).toBeGreaterThan(1.3);
    await screenshot(page, 'system-theme-dark');
  });

  it('a first message sent on an empty chat shows at once, without the loading cover', async () => {
    const { host } = await session.launch(config('light'));
    const page = await session.frame();
    await page.locator('.sidebar-nav').getByRole('button', { name: '助理' }).click();
    await page.locator('.chat-empty').waitFor();
    await host.hold('send_chat_message');
    // From the send until the stored session has loaded, the message stays in view: the cover never comes, not even for a frame.
    await page.evaluate(() => {
      const seen = { covered: false };
      new MutationObserver(() => {
        if (document.querySelector('.chat-loading-cover')) seen.covered = true;
      }).observe(document.body, { childList: true, subtree: true });
      (window as unknown as { coverSeen: typeof seen }).coverSeen = seen;
    });
    const box = page.locator('.chat-page textarea');
    await box.fill('第一条消息');
    await box.press('Enter');
    await page.locator('.chat-page').getByText('第一条消息').waitFor();
    expect(await page.locator('.chat-loading-cover').count()).toBe(0);
    // The turn ends and the stored session loads.
    const stored = [
      { id: 'u1', role: 'user', content: [{ type: 'text', text: '第一条消息' }], timestamp: 1_700_000_000_000 },
      { id: 'a1', role: 'assistant', content: [{ type: 'text', text: '收到' }], timestamp: 1_700_000_001_000, usage: { input: 1, output: 1 } },
    ];
    host.writeFile('chat_sessions/current.json', JSON.stringify({ session_id: 's1', created_at: 1, updated_at: 2, messages: stored }));
    await host.emit('chat-event', { type: 'done' }, 'main');
    await page.locator('[data-message-id="a1"]').waitFor();
    await page.locator('[data-message-id="u1"]').waitFor();
    expect(await page.evaluate(() => (window as unknown as { coverSeen: { covered: boolean } }).coverSeen.covered)).toBe(false);
    await host.release('send_chat_message');
  });

  it('provider cards of a row line up with a long name, and a current badge centres its text', async () => {
    const longName = 'A provider with a really long name that wraps';
    await session.launch(
      config('light', {
        ai: { providers: { custom_providers: [{ id: 'custom_long', name: longName, endpoint: 'http://127.0.0.1:9/v1', model: 'm' }] } },
      }),
      { localModel: true },
    );
    const page = await session.frame();
    await page.locator('.sidebar-nav').getByRole('button', { name: '模型' }).click();
    await page.getByRole('button', { name: longName }).waitFor();
    const rows = await page.locator('#llm-providers-section .provider-card').evaluateAll((cards) => {
      const byRow = new Map<number, { dot: number; bottom: number }[]>();
      for (const card of cards) {
        const top = Math.round(card.getBoundingClientRect().top);
        const dot = card.querySelector('.status-dot')?.getBoundingClientRect().top ?? -1;
        const bottom = card.querySelector('.provider-card-bottom')?.getBoundingClientRect().top ?? -1;
        byRow.set(top, [...(byRow.get(top) ?? []), { dot: Math.round(dot), bottom: Math.round(bottom) }]);
      }
      return [...byRow.values()];
    });
    expect(rows.some((row) => row.length > 1)).toBe(true);
    for (const row of rows) {
      expect(new Set(row.map((card) => card.dot)).size, JSON.stringify(row)).toBe(1);
      expect(new Set(row.map((card) => card.bottom)).size, JSON.stringify(row)).toBe(1);
    }
    await screenshot(page, 'provider-cards-long-name');

    // The local model, the default speech model, carries the current badge beside its actions.
    await page.getByRole('button', { name: 'SenseVoice Small' }).click();
    const badge = page.locator('.provider-dialog .badge.current').first();
    await badge.waitFor();
    const offset = await badge.evaluate((element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      const text = range.getBoundingClientRect();
      const box = element.getBoundingClientRect();
      return Math.abs(text.top + text.height / 2 - (box.top + box.height / 2));
    });
    expect(offset).toBeLessThanOrEqual(1.5);
  });

  it('line icons: the update entry, the Esc card, the local model\'s delete and the zov step\'s picture', async () => {
    const { host, context } = await session.launch(config('light'), { localModel: true });
    const page = await session.frame();
    await openUserMenu(page);
    const update = page.locator('.user-menu').getByRole('button', { name: '检查更新' });
    expect(await update.locator('svg').count()).toBe(1);
    await openUserMenu(page);

    const settings = await openSettings(page, '快捷键');
    const esc = settings.locator('.setting-row', { hasText: 'Esc 取消' });
    await esc.waitFor();
    expect(await esc.locator('.setting-row-icon').textContent()).toBe('esc');

    await page.locator('.settings-page').getByRole('button', { name: '返回' }).first().click().catch(() => undefined);
    await page.locator('.sidebar-nav').getByRole('button', { name: '模型' }).click();
    await page.getByRole('button', { name: 'SenseVoice Small' }).click();
    const remove = page.locator('.provider-dialog').getByRole('button', { name: /删除模型/ });
    await remove.waitFor();
    expect(await remove.locator('svg').count()).toBe(1);
    expect(await page.locator('.provider-dialog').evaluate((dialog) => dialog.textContent.includes('🗑'))).toBe(false);

    // The onboarding's 长按zov step: its reply carries the product picture, not a paperclip.
    const onboarding = await context.newPage();
    await onboarding.addInitScript(() => {
      localStorage.removeItem('hasCompletedOnboarding');
      localStorage.setItem('onboardingStepIndex', '3');
      localStorage.setItem('onboardingFlowVersion', '6');
    });
    await onboarding.goto(`${host.origin}/index.html`);
    const attachment = onboarding.locator('.onboarding-attachment');
    await attachment.waitFor({ timeout: scaled(20_000) });
    expect(await attachment.locator('svg').count()).toBe(1);
    expect(await attachment.textContent()).toBe('产品介绍.png');
    await screenshot(onboarding, 'onboarding-zov-attachment');
  });

  it('line icons: the sidebar\'s 下载手机版 and signed-out 用户中心, and the duration statistic', async () => {
    await session.launch(config('light'));
    const page = await session.frame();
    await page.getByRole('button', { name: '首页' }).waitFor();
    for (const element of ['.mobile-download-link', '.user-center-trigger', '.home-stats-duration']) {
      expect(await page.locator(`${element} svg`).count(), element).toBe(1);
    }
    await screenshot(page, 'sidebar-and-stats-icons');
  });

  it.each([[1200, 780], [1024, 640]])('the 长按zov step keeps its conversation box\'s height through a whole demonstration (%d×%d)', async (width, height) => {
    const { host, context } = await session.launch(config('light'));
    const onboarding = await context.newPage();
    await onboarding.addInitScript(() => {
      localStorage.removeItem('hasCompletedOnboarding');
      localStorage.setItem('onboardingStepIndex', '3');
      localStorage.setItem('onboardingFlowVersion', '6');
    });
    await onboarding.setViewportSize({ width, height });
    await onboarding.goto(`${host.origin}/index.html`);
    const box = onboarding.locator('.onboarding-conversation');
    await box.waitFor({ timeout: scaled(20_000) });
    // One cycle of the hold demonstration (8.65 s) and its start.
    const heights = new Set<number>();
    let attachmentSeen = false;
    for (let sample = 0; sample < 100; sample += 1) {
      heights.add(Math.round(await box.evaluate((element) => element.getBoundingClientRect().height)));
      attachmentSeen ||= (await box.locator('.onboarding-attachment').count()) > 0;
      await onboarding.waitForTimeout(100);
    }
    expect(attachmentSeen).toBe(true);
    expect([...heights]).toHaveLength(1);
    await screenshot(onboarding, `onboarding-zov-fixed-box-${width}x${height}`);
  });

  it('the provider dialog keeps its × where it is when its body grows', async () => {
    await session.launch(config('light'));
    const page = await session.frame();
    await page.locator('.sidebar-nav').getByRole('button', { name: '模型' }).click();
    await page.locator('#llm-providers-section').getByRole('button', { name: '火山引擎' }).click();
    const dialog = page.locator('.provider-dialog');
    const close = dialog.locator('.provider-dialog-header').getByRole('button', { name: '关闭' });
    await close.waitFor();
    const before = await close.boundingBox();
    // Without a key, choosing a model adds the credential message to the body
    // (the button only looks unavailable: a user's click still reaches it).
    await dialog.getByRole('button', { name: '设为快速大模型' }).first().click({ force: true });
    await dialog.getByText('请先填写 Access Token / API Key').first().waitFor();
    expect(await close.boundingBox()).toEqual(before);
    await screenshot(page, 'provider-dialog-anchored');
  });

  it('Ctrl+A outside a text field selects nothing, and in a text field its text', async () => {
    await session.launch(config('light'));
    const page = await session.frame();
    await page.getByRole('button', { name: '首页' }).waitFor();
    await page.locator('.page[data-page="home"]').click({ position: { x: 200, y: 200 } });
    await page.keyboard.press('Control+a');
    expect(await page.evaluate(() => String(window.getSelection()))).toBe('');

    const settings = await openSettings(page, '系统');
    const field = settings.locator('input[type="text"], input:not([type])').first();
    if ((await field.count()) > 0) {
      await field.fill('hello');
      await field.press('Control+a');
      expect(await field.evaluate((input: HTMLInputElement) => [input.selectionStart, input.selectionEnd])).toEqual([0, 5]);
    }
  });

  it('the usage guide keeps its height while its demonstration plays', async () => {
    await session.launch(config('light'));
    const page = await session.frame();
    await page.getByRole('button', { name: '查看演示' }).first().click();
    const dialog = page.locator('.usage-guide');
    await dialog.waitFor();
    const heights = new Set<number>();
    for (let sample = 0; sample < 60; sample += 1) {
      heights.add(Math.round(await dialog.evaluate((element) => element.getBoundingClientRect().height)));
      await page.waitForTimeout(100);
    }
    expect([...heights]).toHaveLength(1);
  });

  it('offline, 加入用户群 says the code needs the network instead of showing a code nobody can scan', async () => {
    const { context } = await session.launch(config('light'));
    const page = await session.frame();
    await context.route('https://orvane.app/**', (route) => route.abort());
    await openUserMenu(page);
    await page.getByRole('button', { name: '帮助与反馈' }).click();
    await page.getByRole('menuitem', { name: '加入用户群' }).click();
    const dialog = page.locator('.contact-dialog');
    await dialog.getByText('用户群二维码需要联网才能显示，请连接网络后重新打开').waitFor();
    expect(await dialog.locator('img').count()).toBe(0);
    await noLoneCharacter(dialog.locator('.contact-qr-unavailable'));
    await screenshot(page, 'contact-offline');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  it('the clear-history dialog leaves no character alone on a line', async () => {
    const record = { id: 'r1', text: '你好', timestamp: Math.floor(Date.now() / 1000), audio_file: '', duration_ms: 1_000, status: 'success' };
    await session.launch(config('light'), { history: [record] });
    const page = await session.frame();
    await page.locator('.history-day-header').getByRole('button', { name: '更多' }).click();
    await page.getByRole('menuitem', { name: '清空记录' }).click();
    const dialog = page.locator('.history-clear-dialog');
    await dialog.getByText('个人模型核心资产').waitFor();
    await noLoneCharacter(dialog.locator('p, .history-clear-info span'));
    await screenshot(page, 'clear-dialog-lines');
  });

  it('the sign-in error keeps its last word on a line with others', async () => {
    await session.launch(config('light'));
    const page = await session.frame();
    await openUserMenu(page);
    await page.getByRole('button', { name: '登录 / 注册' }).click();
    const error = page.locator('.sign-in-error');
    await error.waitFor();
    const lines = await textLines(error);
    expect(lines.length === 1 || (lines.at(-1) as number) >= 4 * 13, JSON.stringify(lines)).toBe(true);
  });
});
