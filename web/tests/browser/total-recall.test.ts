import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { Aimock } from './aimock';
import { browserSession, screenshot, type Host } from './harness';
import { PNG, recallStore } from './recall-store';
import { scaled } from './time-scale';

const session = browserSession();
let peer: Aimock | undefined;
afterEach(async () => {
  await peer?.stop();
  peer = undefined;
});

const UNIFIED = { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } };
const config = (theme: string, extra: Record<string, unknown> = {}) => JSON.stringify({ config_version: 3, theme, ...UNIFIED, ...extra });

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
  const { host } = await session.launch(config(theme, extra), {
    desktopApps: true,
    // The data folders hold only the fixture; the system's settings schemas stay found.
    env: { XDG_DATA_DIRS: data, XDG_DATA_HOME: join(data, 'home'), GSETTINGS_SCHEMA_DIR: '/usr/share/glib-2.0/schemas' },
  });
  const page = await session.frame();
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

describe('Total Recall episodes in the history', () => {
  it.each(['light', 'dark'])('cards among the records, the detail, the slideshow, lazy pictures, updates and deletion (%s)', async (theme) => {
    const now = Date.now();
    const seconds = Math.floor(now / 1000);
    const record = (id: string, ago: number) => ({ id, text: `听写 ${id}`, timestamp: seconds - ago, audio_file: '', duration_ms: 1_000, status: 'success', record_type: 'voice_input' });
    const history = [record('newest', 10), record('older', 300), ...Array.from({ length: 30 }, (_, index) => record(`filler${index}`, 400 + index * 10))];
    const files = recallStore([
      { id: 'recent', start: now - 120_000, events: 3, missing: 2 },
      { id: 'early', start: now - 4_000_000, events: 1 },
    ]);
    const { host } = await session.launch(config(theme), { history, files });
    const page = await session.frame();
    const episodeCard = (id: string) => page.locator(`.recall-episode-card[data-episode-id="${id}"]`);
    await episodeCard('recent').waitFor();
    const order = await page.locator('.history-card').evaluateAll((cards) =>
      cards.slice(0, 3).map((card) => card.getAttribute('data-record-id') ?? card.getAttribute('data-episode-id')),
    );
    expect(order).toEqual(['newest', 'recent', 'older']);
    await expect.poll(() => episodeCard('recent').textContent()).toContain('待学习');
    await episodeCard('recent').locator('img').waitFor();
    await screenshot(page, `recall-episode-card-${theme}`);

    // The far picture loads only once the page is scrolled near it.
    const imageCalls = async () => (await host.state()).calls.filter((call) => call.command === 'get_total_recall_image').length;
    const loadedBefore = await imageCalls();
    expect(await page.locator('.recall-episode-card[data-episode-id="early"] img').count()).toBe(0);
    await page.locator('.home-page').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await episodeCard('early').locator('img').waitFor();
    expect(await imageCalls()).toBeGreaterThan(loadedBefore);
    // The last card's menu opens upwards, inside the pane, where there is no room below.
    await episodeCard('early').getByRole('button', { name: '更多' }).click();
    const lastMenu = episodeCard('early').getByRole('menu');
    await lastMenu.waitFor();
    const pane = await page.locator('.home-page').boundingBox();
    const menuBox = await lastMenu.boundingBox();
    expect(menuBox && pane && menuBox.y + menuBox.height <= pane.y + pane.height).toBe(true);
    await episodeCard('early').getByRole('button', { name: '更多' }).click();
    await expect.poll(() => lastMenu.count()).toBe(0);
    await page.locator('.home-page').evaluate((element) => element.scrollTo({ top: 0 }));

    await episodeCard('recent').click();
    const detail = page.locator('.recall-detail-dialog');
    await detail.getByText('这段回忆还没有生成总结，当前只展示截图证据。').waitFor();
    await detail.getByText('本轮没有写入长期记忆。').waitFor();
    await screenshot(page, `recall-episode-detail-${theme}`);

    // The slideshow over the detail: 1, 2, 3 and stop; the missing third says so.
    await detail.getByRole('button', { name: '查看截图' }).click();
    const label = page.locator('.recall-slideshow-label');
    await expect.poll(() => label.textContent()).toBe('照片 1');
    await expect.poll(() => label.textContent(), { timeout: scaled(15_000) }).toBe('照片 2');
    await expect.poll(() => label.textContent(), { timeout: scaled(15_000) }).toBe('照片 3');
    await page.locator('.recall-slide.current').getByText('图片加载失败').waitFor();
    await page.getByRole('button', { name: '播放' }).waitFor();
    await screenshot(page, `recall-slideshow-${theme}`);
    await page.keyboard.press('Space');
    await expect.poll(() => label.textContent()).toBe('照片 1');
    await page.evaluate(() => {
      (window as unknown as { escapes: number }).escapes = 0;
      window.addEventListener('keydown', (event) => {
        if (event.key === 'Escape') (window as unknown as { escapes: number }).escapes++;
      });
    });
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('.recall-slideshow-overlay').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { escapes: number }).escapes)).toBe(0);
    // Escape reached only the slideshow: the detail is still open.
    expect(await detail.count()).toBe(1);
    await page.keyboard.press('Escape');
    await expect.poll(() => detail.count()).toBe(0);

    // A captured event for an episode not listed yet brings its card.
    await host.emit('total-recall-episode-updated', {
      kind: 'event', episode_id: 'live', activity_key: 'wechat:chat', app: 'wechat', start_ms: now, end_ms: now, event_ids: ['live-ev1'], status: 'open',
      event: { id: 'live-ev1', timestamp_ms: now, trigger: 'click', app: 'wechat', screenshot_path: 'memory/.total-recall/assets/recent-ev1.jpg', thumb_path: 'memory/.total-recall/thumbs/recent-ev1.jpg', width: 8, height: 8, file_size: 1, draft_related: false },
    });
    await episodeCard('live').waitFor();
    expect(await page.locator('.history-card').first().getAttribute('data-episode-id')).toBe('live');

    // Without a configured model the run fails: the card goes back to its preview.
    await episodeCard('recent').getByRole('button', { name: '更多' }).click();
    await episodeCard('recent').getByRole('menuitem', { name: '重新学习' }).click();
    await expect.poll(async () => (await host.state()).calls.some((call) => call.command === 'run_total_recall_episode_learning')).toBe(true);
    await expect.poll(() => episodeCard('recent').textContent()).toContain('待学习');

    await episodeCard('recent').getByRole('button', { name: '删除' }).click();
    await page.getByText('删除这张回忆截图？').waitFor();
    await screenshot(page, `recall-episode-delete-${theme}`);
    await page.getByRole('button', { name: '删除', exact: true }).last().click();
    await expect.poll(() => episodeCard('recent').count()).toBe(0);
    const stored = (await host.invoke('list_total_recall_episodes', { limit: 500 })) as { id: string }[];
    expect(stored.map((episode) => episode.id)).toEqual(['early']);
  });
});

// The learning agent as a model would play it: it reads the dictionary, writes the
// summary, learns one correction rule and adds a section to a knowledge note, then ends
// its turn. Each answer follows the result of the call before it; a second run writes
// a second summary.
const LEARNING_TURNS = [
  { match: { toolCallId: 'call_note' }, response: { content: '本轮学习结束。' } },
  {
    match: { toolCallId: 'call_dictionary' },
    response: {
      toolCalls: [{
        id: 'call_note', name: 'update_knowledge_note',
        arguments: {
          segment_id: 'talk', target_document: 'memory/knowledge/项目计划.md', mode: 'append',
          append_content: '## 发布\n\n- 周五发布 Orvane 0.8', evidence_ids: ['talk-ev2'], confidence: 0.9, risk: 'low',
          reason: '群聊确定了项目计划的发布时间',
        },
      }],
    },
  },
  {
    match: { toolCallId: 'call_summary' },
    response: {
      toolCalls: [{
        id: 'call_dictionary', name: 'learn_dictionary',
        arguments: {
          segment_id: 'talk',
          ops: [{ type: 'add_replacement', from: '奥维恩', to: 'Orvane', evidence_ids: ['talk-ev1', 'talk-ev2'], reason: '语音写成奥维恩，随后改成正确写法 Orvane' }],
        },
      }],
    },
  },
  ...['项目群约定周五发布 Orvane 0.8。', '重学之后：项目群把发布改到下周一。'].map((summary, sequenceIndex) => ({
    match: { toolCallId: 'call_read', sequenceIndex },
    response: { toolCalls: [{ id: 'call_summary', name: 'write_episode_summary', arguments: { segment_id: 'talk', run_id: 'model-run', summary } }] },
  })),
  { match: { userMessage: 'segment_id：talk' }, response: { toolCalls: [{ id: 'call_read', name: 'read_memory_document', arguments: { document: 'dictionary' } }] } },
];

describe('learning an episode by hand', () => {
  it.each(['light', 'dark'])('"重新学习" runs the learning agent; the card and the detail follow (%s)', async (theme) => {
    const model = await Aimock.start(LEARNING_TURNS);
    peer = model;
    const now = Date.now();
    const files = {
      ...recallStore([{ id: 'talk', start: now - 120_000, events: 3, triggers: ['voice_input_paste', 'typing_pause'] }]),
      'memory/knowledge/项目计划.md': Buffer.from('# 项目计划\n\n## 范围\n\n- 先做听写\n'),
    };
    const ai = {
      input_assistant: { provider: 'openai_compatible', model: 'gpt-test' },
      providers: { openai_compatible: { endpoint: `${model.baseUrl}/v1`, api_key: 'sk-test', model: 'gpt-test', enabled: true } },
    };
    const { host } = await session.launch(config(theme, { ai }), { files });
    const page = await session.frame();
    const card = page.locator('.recall-episode-card[data-episode-id="talk"]');
    await expect.poll(() => card.textContent()).toContain('待学习');

    // While the run is under way the card says so, and its menu offers no second run.
    await host.hold('run_total_recall_episode_learning');
    await card.getByRole('button', { name: '更多' }).click();
    await card.getByRole('menuitem', { name: '重新学习' }).click();
    await card.locator('.recall-status.tone-learning', { hasText: '学习中...' }).waitFor();
    await card.getByRole('button', { name: '更多' }).click();
    expect(await card.getByRole('menuitem', { name: '学习中...' }).isDisabled()).toBe(true);
    await screenshot(page, `recall-episode-learning-${theme}`);
    await page.mouse.click(5, 5);
    await host.release('run_total_recall_episode_learning');
    await card.getByText('项目群约定周五发布 Orvane 0.8。').waitFor({ timeout: scaled(20_000) });
    await screenshot(page, `recall-episode-learned-${theme}`);

    await card.click();
    const detail = page.locator('.recall-detail-dialog');
    await detail.locator('.recall-detail-summary', { hasText: '项目群约定周五发布 Orvane 0.8。' }).waitFor();
    const remembered = detail.locator('.recall-remembered');
    expect(await remembered.locator('h4').allTextContents()).toEqual(['用户词典', '知识库']);
    const dictionary = remembered.locator('.recall-candidate-group').first();
    await dictionary.getByText('以后会把 奥维恩 纠正为 Orvane。').waitFor();
    const note = remembered.locator('.recall-candidate-group').last();
    expect(await note.locator('.recall-candidate-title').textContent()).toBe('项目计划');
    await note.getByText('已更新「发布」小节。').waitFor();
    expect(await remembered.locator('.recall-candidate-badge').allTextContents()).toEqual(['已写入', '已写入']);
    const meta = detail.locator('.recall-detail-meta');
    await meta.getByText('模型 gpt-test').waitFor();
    expect(await meta.textContent()).toMatch(/耗时 \d+\.\ds/);
    await screenshot(page, `recall-episode-detail-learned-${theme}`);
    expect(host.file('memory/dictionary.md')).toContain('奥维恩 → Orvane');
    expect(host.file('memory/knowledge/项目计划.md')).toContain('周五发布 Orvane 0.8');

    // Learning again from the open detail: the episode's snapshots bring the new summary to both.
    await meta.getByRole('button', { name: '重新学习' }).click();
    await detail.locator('.recall-detail-summary', { hasText: '重学之后：项目群把发布改到下周一。' }).waitFor({ timeout: scaled(20_000) });
    await meta.getByRole('button', { name: '重新学习' }).waitFor();
    await page.keyboard.press('Escape');
    await card.getByText('重学之后：项目群把发布改到下周一。').waitFor();
    const requests = await model.journal();
    expect(requests.filter((request) => request.body.messages?.at(-1)?.role === 'user')).toHaveLength(2);
  });
});
