import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, screenshot } from './harness';

// Long conversations read as users read them, at the page level: every piece
// of a long answer holds its text from the start (plain until it is
// formatted), so a selection from an answer's first paragraph to its last
// line copies it whole, and one over thirty turns copies every turn; Home and End reach the ends from anywhere and Page
// Up and Page Down keep working after each, with the row clicked into long
// gone from the page; after a key or a wheel spin the view comes to show
// formatted text with no row missing, and no Markdown marks show. How soon
// it does is a figure of bench/chat_long_reading_webkit.cpp.

const session = browserSession();
const config = JSON.stringify({ config_version: 3, theme: 'light', unified_hotkey_mode: 'ShortPressRecord' });

const paragraph = (number: number) => `Paragraph ${number} of the long answer has **bold words**, \`code\`, 以及一些中文文字。\n\n`;
function answer(opening: string, length: number, number: number): string {
  let text = opening || paragraph(1);
  for (let next = 2; text.length < length; next += 1) text += paragraph(next);
  return `${text}End of answer ${number}.`;
}
function richOpening(): string {
  const lines = (count: number, line: (index: number) => string) => Array.from({ length: count }, (_, index) => line(index + 1)).join('\n');
  return `${paragraph(1)}\`\`\`python\n${lines(1500, (n) => `value_${n} = compute(${n}, scale=0.5)  # step ${n}`)}\n\`\`\`\n\n${paragraph(2)}` +
    `| Row | Name | Value |\n|---:|---|---:|\n${lines(300, (n) => `| ${n} | item ${n} | ${n * 37} |`)}\n\n`;
}
function sessionFile(answers: string[]): Buffer {
  const messages = answers.flatMap((text, index) => [
    { id: `q${index + 1}`, role: 'user', content: [{ type: 'text', text: `write answer ${index + 1}` }], timestamp: 1_700_000_000_000 + index * 2000 },
    { id: `a${index + 1}`, role: 'assistant', content: [{ type: 'text', text }], timestamp: 1_700_000_001_000 + index * 2000,
      usage: { input: 10, output: 300, elapsed_ms: 1000 } },
  ]);
  return Buffer.from(JSON.stringify({ session_id: 's1', created_at: 1, updated_at: 2, messages }));
}

// The words of a text in order (runs of letters and digits; each Chinese character), and those a reader sees of a stored answer.
const words = (text: string) => text.match(/[A-Za-z0-9_]+|[^\s\p{ASCII}，。、]/gu) ?? [];
const shownWords = (markdown: string) => words(markdown.split('\n').filter((line) => !line.startsWith('```')).join('\n'));

interface View {
  scrollTop: number;
  toEnd: number;
  clientHeight: number;
  firstRow: number;
  empty: number;
  plain: number;
  marks: number;
}

// What of the view holds no row, holds a piece not formatted yet, or shows Markdown's marks.
const readView = (page: Page) => page.evaluate((): View => {
  const scroller = document.querySelector('.chat-transcript-scroller') as HTMLElement;
  const box = scroller.getBoundingClientRect();
  const height = box.height;
  const rows = [...scroller.querySelectorAll<HTMLElement>('.chat-row')].map((row) => ({ row, rect: row.getBoundingClientRect() }))
    .filter(({ rect }) => rect.bottom > box.top && rect.top < box.bottom).sort((a, b) => a.rect.top - b.rect.top);
  let empty = 0;
  let reached = box.top;
  for (const { rect } of rows) {
    if (rect.top - reached > 32) empty += Math.min(rect.top, box.bottom) - reached;
    reached = Math.max(reached, rect.bottom);
  }
  const toEnd = scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop;
  if (toEnd > 2 && box.bottom - reached > 32) empty += box.bottom - reached;
  let plain = 0;
  let marks = 0;
  for (const { row } of rows) {
    for (const piece of row.querySelectorAll('.chat-markdown-plain, .chat-markdown-piece')) {
      const rect = piece.getBoundingClientRect();
      if (rect.bottom <= box.top || rect.top >= box.bottom) continue;
      if (piece.matches('.chat-markdown-plain')) plain += Math.min(rect.bottom, box.bottom) - Math.max(rect.top, box.top);
      marks += (piece.textContent.match(/```|\*\*/g) ?? []).length;
    }
  }
  return { scrollTop: scroller.scrollTop, toEnd, clientHeight: scroller.clientHeight, firstRow: Number(rows[0]?.row.dataset.index ?? -1),
    empty: empty / height, plain: plain / height, marks };
});

async function openChat(page: Page): Promise<void> {
  await page.getByRole('button', { name: '首页' }).waitFor();
  await page.getByRole('button', { name: '助理' }).click();
  await page.locator('.chat-loading-cover').waitFor({ state: 'detached' });
}

// After a key or a spin: the view once it is formatted and whole and, after
// Home or End, there (they seek it while the rows on the way take their size).
async function settled(page: Page, after: string, there: (shown: View) => boolean = () => true): Promise<View> {
  let view = await readView(page);
  await expect.poll(async () => (view = await readView(page)), { message: after })
    .toSatisfy((shown: View) => shown.empty + shown.plain === 0 && there(shown));
  expect(view.marks, `${after}: ${JSON.stringify(view)}`).toBe(0);
  return view;
}

const atStart = (shown: View) => shown.scrollTop <= 1 && shown.firstRow === 0;
const atEnd = (shown: View) => shown.toEnd <= 2;

// A selection by hand from the first paragraph of answer `number` to the
// last line of answer `through` (itself by default), copied: every word of
// `want` in order, with nothing else between them unless `between` allows
// it (the bubbles' times and buttons between turns).
async function copyWhole(page: Page, number: number, text: string, toEnd: boolean, through = number,
  want: readonly string[] = shownWords(text), between = false): Promise<void> {
  const answer = page.locator(`[data-message-id="a${through}"]`);
  const first = page.locator(`[data-message-id="a${number}"]`).locator('.chat-markdown p').first();
  // A click into the transcript gives it the keyboard; Page Up until the answer's start is in view.
  const box = await page.locator('.chat-transcript-scroller').boundingBox();
  if (!box) throw new Error('no transcript');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  // Where the answer's first paragraph stands against the view; one far above it is not in the page yet.
  const place = () => page.evaluate((id) => {
    const p = document.querySelector(`[data-message-id="${id}"] .chat-markdown p`);
    if (!p) return { at: 'above', top: 0 };
    const view = (p.closest('.chat-transcript-scroller') as HTMLElement).getBoundingClientRect();
    const rect = p.getBoundingClientRect();
    if (rect.top < view.top) return { at: 'above', top: rect.top };
    if (rect.bottom > view.bottom) return { at: 'below', top: rect.top };
    return { at: 'in', top: rect.top };
  }, `a${number}`);
  // Rows near the view take their measured heights as they are formatted and the
  // view may move with them: the start counts as reached once the view has
  // settled with it in view, standing where it stood a moment before.
  for (let press = 0; press < 400; press += 1) {
    const before = await place();
    if (before.at === 'in') {
      await settled(page, `Page Up to answer ${number}`);
      const after = await place();
      if (after.at === 'in' && after.top === before.top) break;
      continue;
    }
    await page.keyboard.press(before.at === 'above' ? 'PageUp' : 'PageDown');
  }
  const start = await first.boundingBox();
  if (!start) throw new Error('no first paragraph');
  await page.mouse.click(start.x + 1, start.y + 8);
  const clicked = await page.evaluate(() => {
    const node = document.getSelection()?.anchorNode;
    const scroller = document.querySelector('.chat-transcript-scroller') as HTMLElement;
    return { row: (node instanceof Element ? node : node?.parentElement)?.closest<HTMLElement>('.chat-row')?.dataset.index ?? null,
      scrollTop: scroller.scrollTop, toEnd: scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop };
  });
  expect(clicked.row, `the click into answer ${number} at ${JSON.stringify(start)}: ${JSON.stringify(clicked)}`).toBe(String(2 * number - 1));
  if (toEnd) {
    await page.keyboard.press('End');
    await page.keyboard.press('End');
    await settled(page, 'End twice', atEnd);
  } else {
    for (let press = 0; press < 400 && !(await answer.locator('.chat-markdown').last().evaluate((markdown) => {
      const box = (markdown.closest('.chat-transcript-scroller') as HTMLElement).getBoundingClientRect();
      return markdown.getBoundingClientRect().bottom < box.bottom - 4;
    })); press += 1) await page.keyboard.press('PageDown');
  }
  const end = await answer.locator('.chat-markdown').last().evaluate((markdown) => {
    const walker = document.createTreeWalker(markdown, NodeFilter.SHOW_TEXT);
    let last: Text | null = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) if ((node as Text).data.trim()) last = node as Text;
    const range = document.createRange();
    range.setStart(last as Text, (last as Text).data.trimEnd().length - 1);
    range.setEnd(last as Text, (last as Text).data.trimEnd().length);
    const rect = [...range.getClientRects()].at(-1) as DOMRect;
    return { x: rect.right + 2, y: rect.top + rect.height / 2 };
  });
  await page.keyboard.down('Shift');
  await page.mouse.click(end.x, end.y);
  await page.keyboard.up('Shift');
  await page.keyboard.press('Control+C');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  // Which rows the page held, and where the selection began, for a failure's message.
  const held = await page.evaluate(() => {
    const selection = document.getSelection();
    const row = (node: Node | null | undefined) =>
      (node instanceof Element ? node : node?.parentElement)?.closest<HTMLElement>('.chat-row')?.dataset.index ?? null;
    return { rows: [...document.querySelectorAll<HTMLElement>('.chat-row')].map((element) => Number(element.dataset.index)),
      anchor: row(selection?.anchorNode), focus: row(selection?.focusNode) };
  });
  const got = words(copied);
  let at = 0;
  let from = 0;
  for (; at < want.length; at += 1) {
    while (between && from < got.length && got[from] !== want[at]) from += 1;
    if (got[from] !== want[at]) break;
    from += 1;
  }
  expect(at, `answer ${number}: ${want.length} words stored, ${got.length} copied, first difference at ${at}: ` +
    `${want.slice(Math.max(0, at - 5), at + 5).join(' ')} / ${got.slice(Math.max(0, from - 5), from + 5).join(' ')}; ` +
    `rows in the page ${JSON.stringify(held)}`).toBe(want.length);
  if (!between) expect(got.length).toBe(want.length);
  // Read, the selection goes as a click elsewhere takes it away.
  await page.evaluate(() => document.getSelection()?.collapseToEnd());
}

// Home and End from anywhere, ten times, Page Down and Page Up after each.
async function keysReachTheEnds(page: Page): Promise<void> {
  const scroller = page.locator('.chat-transcript-scroller');
  const box = await scroller.boundingBox();
  if (!box) throw new Error('no transcript');
  for (let round = 0; round < 10; round += 1) {
    if (round % 2 === 0) {
      for (let press = 0; press < 3 + round * 4; press += 1) await page.keyboard.press('PageUp');
      await settled(page, `round ${round}: Page Up run`);
    } else {
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      for (let notch = 0; notch < 20 + round * 3; notch += 1) await page.mouse.wheel(0, -400);
      await settled(page, `round ${round}: wheel spin up`);
    }
    await page.keyboard.press('Home');
    const top = await settled(page, `round ${round}: Home`, atStart);
    expect(top.scrollTop, `Home, round ${round}`).toBeLessThanOrEqual(1);
    expect(top.firstRow).toBe(0);
    await page.keyboard.press('PageDown');
    const down = await settled(page, `round ${round}: Page Down after Home`);
    expect(down.scrollTop - top.scrollTop).toBeGreaterThanOrEqual(top.clientHeight / 2);
    await page.keyboard.press('End');
    const end = await settled(page, `round ${round}: End`, atEnd);
    expect(end.toEnd, `End, round ${round}`).toBeLessThanOrEqual(2);
    await page.keyboard.press('PageUp');
    const up = await settled(page, `round ${round}: Page Up after End`);
    expect(up.toEnd - end.toEnd).toBeGreaterThanOrEqual(end.clientHeight / 2);
  }
}

describe('long conversations on the chat page', () => {
  it('holds every piece of five long answers as text from the start, copies one whole, and its keys reach the ends', async () => {
    const answers = [1, 2, 3, 4, 5].map((number) => (number % 2 === 1 ? answer('', 112_000, number) : answer(richOpening(), 150_000, number)));
    const { context } = await session.launch(config, { files: { 'chat_sessions/current.json': sessionFile(answers) } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await session.frame();
    await openChat(page);
    const last = page.locator('[data-message-id="a5"]');
    await last.getByText('End of answer 5.').waitFor();
    // Right after opening: no empty box, every paragraph's words in the page, plain where not formatted yet.
    expect(await page.locator('.chat-markdown-pending').count()).toBe(0);
    const held = await last.evaluate((element) => element.textContent);
    for (const number of [1, 500, 1000]) expect(held).toContain(`Paragraph ${number} of the long answer has bold words, code, 以及一些中文文字。`);
    expect(await last.locator('.chat-markdown-plain').count()).toBeGreaterThan(50);
    await copyWhole(page, 5, answers[4] as string, true);
    await keysReachTheEnds(page);
    await screenshot(page, 'chat-long-reading-after-keys');
    await copyWhole(page, 4, answers[3] as string, false);
  }, 240_000);

  it('keeps a conversation of a hundred ordinary turns whole under the keys', async () => {
    const kinds: [string, number][] = [['', 1_000], ['', 5_000], ['', 20_000]];
    const answers = Array.from({ length: 100 }, (_, index) => answer(...(kinds[index % 3] as [string, number]), index + 1));
    const { context } = await session.launch(config, { files: { 'chat_sessions/current.json': sessionFile(answers) } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await session.frame();
    await openChat(page);
    await page.locator('[data-message-id="a100"]').getByText('End of answer 100.').waitFor();
    // The last answer (1 KB) is short: the one before it, 20 KB, read whole from its start to its end.
    await copyWhole(page, 99, answers[98] as string, false);
    await keysReachTheEnds(page);
  }, 240_000);

  it('copies every turn of a selection from thirty turns up to the last line', async () => {
    const answers = Array.from({ length: 35 }, (_, index) => answer('', 600, index + 1));
    const { context } = await session.launch(config, { files: { 'chat_sessions/current.json': sessionFile(answers) } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await session.frame();
    await openChat(page);
    await page.locator('[data-message-id="a35"]').getByText('End of answer 35.').waitFor();
    // From answer 5 (Page Up from the end) to answer 35's last line (End): each question and answer between, in order.
    const want = answers.slice(4).flatMap((text, index) => [...(index > 0 ? words(`write answer ${index + 5}`) : []), ...shownWords(text)]);
    await copyWhole(page, 5, answers[4] as string, true, 35, want, true);
  }, 120_000);
});
