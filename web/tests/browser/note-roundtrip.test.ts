import { describe, expect, it } from 'vitest';
import { browserSession } from './harness';

const session = browserSession();
const CONFIG = JSON.stringify({ config_version: 3, unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } });
const DOT_PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

const CASES: [string, string][] = [
  ['managed image', '![dot.png](./assets/dot.png)'],
  ['remote image', '![logo](https://example.com/logo.png)'],
  ['image with title', '![dot](./assets/dot.png "a dot")'],
  ['data image', `![inline](data:image/png;base64,${DOT_PNG.toString('base64')})`],
  ['raw html', '<div align="center">centred</div>'],
  ['inline html', 'a <kbd>Ctrl</kbd> key'],
  ['reference link', 'see [the docs][docs]\n\n[docs]: https://example.com/docs'],
  ['front matter block', '---\ntitle: inner\n---'],
  ['list marks and spacing', '* one\n* two\n\n\n1) first'],
  ['reference image', '![dot][d]\n\n[d]: ./assets/dot.png'],
];

async function editEnd(page: import('playwright-core').Page, title: string): Promise<void> {
  await page.locator('.sidebar-nav').getByRole('button', { name: '资料库' }).click();
  await page.locator('.page[data-page="library"] .library-card-open', { hasText: title }).click();
  const surface = page.locator('.page[data-page="dictionary"] .knowledge-editor-root .ProseMirror');
  // The exact text: the note shown before, already edited, ends in "结尾X"
  // until the opened one has replaced it in the editor.
  await surface.getByText('结尾', { exact: true }).click();
  await page.keyboard.press('End');
  await page.keyboard.type('X');
}

describe('note round trip', () => {
  it('a note keeps what the editor cannot show byte for byte through a load and one edit', async () => {
    const files: Record<string, Buffer> = { 'memory/knowledge/assets/dot.png': DOT_PNG };
    const original = (markdown: string) => `开头\n\n${markdown}\n\n结尾\n`;
    CASES.forEach(([, markdown], index) => (files[`memory/knowledge/笔记${index}.md`] = Buffer.from(original(markdown))));
    const { host } = await session.launch(CONFIG, { files });
    const page = await session.frame();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    for (const [index, [name, markdown]] of CASES.entries()) {
      await editEnd(page, `笔记${index}`);
      const path = `memory/knowledge/笔记${index}.md`;
      await expect.poll(() => host.file(path), { message: name }).toBe(original(markdown).replace('结尾', '结尾X'));
    }
    expect(errors).toEqual([]);
  });

  it('an image note shows its picture after the window reloads', async () => {
    const { host } = await session.launch(CONFIG, {
      files: { 'memory/knowledge/图片笔记.md': Buffer.from('开头\n\n![dot.png](./assets/dot.png)\n\n结尾\n'), 'memory/knowledge/assets/dot.png': DOT_PNG },
    });
    const page = await session.frame();
    await editEnd(page, '图片笔记');
    await expect.poll(() => host.file('memory/knowledge/图片笔记.md')).toBe('开头\n\n![dot.png](./assets/dot.png)\n\n结尾X\n');
    await page.reload();
    await page.getByRole('button', { name: '首页' }).waitFor();
    await page.locator('.sidebar-nav').getByRole('button', { name: '资料库' }).click();
    await page.locator('.page[data-page="library"] .library-card-open', { hasText: '图片笔记' }).click();
    await page.locator('.knowledge-image-node.is-ready img[src^="data:image/png"]').waitFor();
  });

  it("an item added to 关于我 takes its list's mark, and the rest of the note stays byte for byte", async () => {
    const { host } = await session.launch(CONFIG);
    const page = await session.frame();
    const path = 'memory/knowledge/关于我.md';
    await expect.poll(() => host.file(path)).toContain('- 联系方式：\n');
    const before = host.file(path) as string;
    await page.locator('.favourite-row[data-pin-key="关于我"] button').click();
    const surface = page.locator('.page[data-page="dictionary"] .knowledge-editor-root .ProseMirror');
    await surface.getByText('联系方式：', { exact: true }).click();
    await page.keyboard.press('End');
    // Typed as a person types, once the new item is in the page: text typed
    // within the keystroke that makes the item could land before the item draws.
    const items = await surface.locator('li').count();
    await page.keyboard.press('Enter');
    await expect.poll(() => surface.locator('li').count()).toBe(items + 1);
    await page.keyboard.type('微信：orvane', { delay: 60 });
    await expect.poll(() => host.file(path)).toBe(before.replace('- 联系方式：\n', '- 联系方式：\n- 微信：orvane\n'));
  });
});
