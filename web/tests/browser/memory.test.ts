import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSession, screenshot, type Host } from './harness';
import { scaled } from './time-scale';

const session = browserSession();

const config = (theme: string) =>
  JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } });

function today(): string {
  const now = new Date();
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

async function openLibrary(page: Page): Promise<void> {
  await page.locator('.sidebar-nav').getByRole('button', { name: '资料库' }).click();
  await page.locator('.library-card').first().waitFor();
}

const libraryCard = (page: Page, title: string) =>
  page.locator('.page[data-page="library"] .library-card-open', { hasText: title });

const editorSurface = (page: Page) => page.locator('.page[data-page="dictionary"] .knowledge-editor-root .ProseMirror');

async function typeInEditor(page: Page, text: string): Promise<void> {
  await editorSurface(page).click();
  await page.keyboard.press('End');
  await page.keyboard.type(text);
}

// Creates a note through the library's add button and names it.
async function createNote(page: Page, host: Host, title: string): Promise<void> {
  await openLibrary(page);
  await page.locator('.page[data-page="library"]').getByRole('button', { name: '添加' }).click();
  const name = page.getByRole('textbox', { name: '知识标题' });
  await expect.poll(() => name.evaluate((input) => input === document.activeElement)).toBe(true);
  await name.fill(title);
  await expect.poll(() => host.exists(`memory/knowledge/${title}.md`)).toBe(true);
}

describe('memory center', () => {
  it.each(['light', 'dark'])('edits the dictionary and the style document on disk (%s)', async (theme) => {
    const { host } = await session.launch(config(theme), {
      files: { 'memory/dictionary.md': Buffer.from('# 2026-03-05\r\n张三 -> 李四\r\n') },
    });
    const page = await session.frame();
    await openLibrary(page);
    await screenshot(page, `library-${theme}`);

    await libraryCard(page, '词典').click();
    const cards = page.locator('.dictionary-card');
    await expect.poll(() => cards.count()).toBe(1);
    await page.getByRole('button', { name: '添加', exact: true }).first().click();
    await page.getByPlaceholder('输入词语、人名、产品名').fill('Orvane');
    await screenshot(page, `dictionary-add-${theme}`);
    await page.keyboard.press('Enter');
    await expect.poll(() => host.file('memory/dictionary.md')?.trimEnd()).toBe(`# ${today()}\r\n\r\nOrvane\r\n\r\n# 2026-03-05\r\n张三 -> 李四`);
    await expect.poll(() => cards.count()).toBe(2);

    await cards.filter({ hasText: '张三' }).locator('.dictionary-card-main').click();
    await page.getByPlaceholder('正确的词').fill('王五');
    await page.getByRole('button', { name: '保存', exact: true }).click();
    await expect.poll(() => host.file('memory/dictionary.md')?.trimEnd()).toBe(`# ${today()}\r\n\r\n张三 → 王五\r\nOrvane\r\n\r\n# 2026-03-05`);
    await screenshot(page, `dictionary-${theme}`);

    await page.locator('.page[data-page="dictionary"] .library-back-button').click();
    await libraryCard(page, '风格').click();
    await typeInEditor(page, '说话简洁，少用感叹号');
    await expect.poll(() => host.file('memory/style.md') ?? '').toContain('说话简洁，少用感叹号');
    await page.locator('.page[data-page="dictionary"] .memory-style-editor').click();
    await screenshot(page, `style-${theme}`);
  });

  it.each(['light', 'dark'])('saves a note as it is typed and keeps mine over an outside edit (%s)', async (theme) => {
    const { host } = await session.launch(config(theme));
    const page = await session.frame();
    await createNote(page, host, '项目笔记');
    await page.getByPlaceholder('这份文档是什么').fill('项目的约定');
    await typeInEditor(page, '第一段正文');
    await expect.poll(() => host.file('memory/knowledge/项目笔记.md') ?? '').toContain('第一段正文');
    expect(host.file('memory/knowledge/项目笔记.md')).toContain('项目的约定');
    await expect.poll(() => page.locator('.knowledge-save-status').textContent()).toBe('已保存');
    await screenshot(page, `note-${theme}`);

    // A save that reaches the disk only after another editor changed the file.
    const saves = async () => (await host.state()).calls.filter((call) => call.command === 'save_knowledge_note_snapshot').length;
    const saved = await saves();
    await host.hold('save_knowledge_note_snapshot');
    await typeInEditor(page, '，我的修改');
    await expect.poll(saves).toBeGreaterThan(saved);
    const path = 'memory/knowledge/项目笔记.md';
    host.writeFile(path, (host.file(path) ?? '').replace('第一段正文', '别处写的正文'));
    await host.release('save_knowledge_note_snapshot');
    await page.getByRole('alert').filter({ hasText: '这个知识已在其他编辑器或由 AI 更新' }).waitFor();
    await screenshot(page, `note-conflict-${theme}`);
    await page.getByRole('button', { name: '保留我的版本' }).click();
    await expect.poll(() => host.file(path) ?? '').toContain('第一段正文，我的修改');
    await expect.poll(() => page.getByRole('alert').count()).toBe(0);
  });

  it('a note whose file refuses writes shows it is busy and is saved once the file can be written', async () => {
    const { host } = await session.launch(config('light'));
    const page = await session.frame();
    await createNote(page, host, '只读笔记');
    await host.refuseWrites(true);
    await typeInEditor(page, '被锁住时写的字');
    const busy = page.getByRole('status').filter({ hasText: '文件正被其他程序占用或设置为只读' });
    await busy.waitFor();
    const saves = async () => (await host.state()).calls.filter((call) => call.command === 'save_knowledge_note_snapshot').length;
    const failed = await saves();
    // The first retry comes 750 ms later, the next 1.5 s after that.
    await expect.poll(saves, { timeout: scaled(15_000) }).toBeGreaterThan(failed);
    await screenshot(page, 'note-busy-light');
    expect(host.file('memory/knowledge/只读笔记.md')).not.toContain('被锁住时写的字');
    await host.refuseWrites(false);
    await expect.poll(() => host.file('memory/knowledge/只读笔记.md') ?? '', { timeout: scaled(15_000) }).toContain('被锁住时写的字');
    await expect.poll(() => busy.count()).toBe(0);
  });

  it('a 2.5 MiB file dropped into a note arrives in three chunks, byte for byte', async () => {
    const { host } = await session.launch(config('light'));
    const page = await session.frame();
    await createNote(page, host, '附件笔记');
    const size = 2.5 * 1_048_576;
    await editorSurface(page).evaluate((surface, length) => {
      const bytes = new Uint8Array(length);
      for (let index = 0; index < length; index++) bytes[index] = (index * 31 + (index >> 11)) % 251;
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'report.bin', { type: 'application/octet-stream' }));
      const box = surface.getBoundingClientRect();
      surface.dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 20 }),
      );
    }, size);
    const link = page.locator('.knowledge-link-node a', { hasText: 'report.bin' });
    await link.waitFor();
    const calls = (await host.state()).calls.map((call) => call.command);
    expect(calls.filter((command) => command === 'append_knowledge_asset_upload_chunk')).toHaveLength(3);
    expect(calls).toContain('commit_knowledge_asset_upload');
    const href = await link.getAttribute('href');
    expect(href).toMatch(/^\.\/assets\//);
    const stored = host.bytes(`memory/knowledge/assets/${decodeURIComponent((href as string).slice('./assets/'.length))}`);
    expect(stored.length).toBe(size);
    const expected = Buffer.alloc(size);
    for (let index = 0; index < size; index++) expected[index] = (index * 31 + (index >> 11)) % 251;
    expect(stored.equals(expected)).toBe(true);
    await expect.poll(() => host.file('memory/knowledge/附件笔记.md') ?? '').toContain(`](${href})`);
    await screenshot(page, 'note-attachment-light');
  });
});

describe('skills and favourites', () => {
  it.each(['light', 'dark'])('a skill is created, renamed and deleted on disk (%s)', async (theme) => {
    const { host } = await session.launch(config(theme));
    const page = await session.frame();
    await openLibrary(page);
    await libraryCard(page, '技能').click();
    const skillsPage = page.locator('.page[data-page="ai"]');
    await skillsPage.locator('.skill-card').first().waitFor();
    await screenshot(page, `skills-${theme}`);

    await skillsPage.getByRole('button', { name: '添加', exact: true }).click();
    await skillsPage.getByPlaceholder('技能名称').fill('周报助手');
    await skillsPage.getByPlaceholder('描述技能并说明适用场景').fill('把要点整理成周报');
    await screenshot(page, `skill-detail-${theme}`);
    await skillsPage.locator('.library-back-button').click();
    const folder = (name: string) => `skills/voice_assistant/${name}/SKILL.md`;
    await expect.poll(() => host.exists(folder('周报助手'))).toBe(true);
    expect(host.file(folder('周报助手'))).toContain('把要点整理成周报');
    const card = skillsPage.locator('.skill-card[data-skill-name="周报助手"]');
    await expect.poll(() => card.getAttribute('class')).toContain('highlighted');

    await card.click();
    await skillsPage.getByPlaceholder('技能名称').fill('周报');
    await skillsPage.locator('.library-back-button').click();
    await expect.poll(() => host.exists(folder('周报'))).toBe(true);
    expect(host.exists(folder('周报助手'))).toBe(false);

    await skillsPage.locator('.skill-card[data-skill-name="周报"]').click();
    await skillsPage.getByRole('button', { name: '删除', exact: true }).click();
    await skillsPage.getByRole('button', { name: '确认删除' }).click();
    await expect.poll(() => host.exists(folder('周报'))).toBe(false);
    await skillsPage.locator('.skill-card').first().waitFor();
  });

  it('a note card dragged onto the sidebar becomes a favourite there', async () => {
    const { host } = await session.launch(config('light'));
    const page = await session.frame();
    await createNote(page, host, '收藏笔记');
    await openLibrary(page);
    const rows = page.locator('.favourite-row');
    await expect.poll(() => rows.evaluateAll((list) => list.map((row) => row.getAttribute('data-pin-key')))).toEqual([
      'style',
      'dict',
      '关于我',
      '常用资料',
      'skills',
    ]);
    await page.locator('.library-card[data-card-key="收藏笔记"]').dragTo(rows.nth(1), { targetPosition: { x: 20, y: 2 } });
    await expect.poll(() => rows.evaluateAll((list) => list.map((row) => row.getAttribute('data-pin-key')))).toEqual([
      'style',
      '收藏笔记',
      'dict',
      '关于我',
      '常用资料',
      'skills',
    ]);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('orv_library_pins'))) as string)).toContain('收藏笔记');
    await rows.nth(1).locator('button').click();
    await expect.poll(() => page.locator('.favourite-entry.active').textContent()).toBe('收藏笔记');
    await screenshot(page, 'favourites-light');
  });
});
