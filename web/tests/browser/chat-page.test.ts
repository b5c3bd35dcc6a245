import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, contrast, openFrame, screenshot } from './harness';

const session = browserSession();

const text = (value: string) => ({ type: 'text', text: value });
const usage = { input: 1200, output: 345, elapsed_ms: 2345 };
const ANSWER = [
  '1. first step', '2. second step', '', '| a | b |', '|:-|-:|', '| 1 | 2 |', '', '- [x] done', '- [ ] open', '', 'See the note[^1], <b>not bold</b>, [the plan](knowledge/plan.md) and',
  '![chart](https://images.example/chart.png?leak=secret) ![cdn](//images.example/cdn.png?leak=secret)', '', '```rust', 'fn main() { let x = 1; }', '```', '', '```', 'plain block', '```', '', '[^1]: the footnote',
].join('\n');

function sessionFile(messages: unknown[]): Buffer {
  return Buffer.from(JSON.stringify({ session_id: 's1', created_at: 1, updated_at: 2, messages }));
}
const rich = sessionFile([
  { id: 'u1', role: 'user', content: [text('Show me the plan')], timestamp: 1_700_000_000_000 },
  { id: 'a1', role: 'assistant', content: [text('looking'), { type: 'tool_use', id: 't1', name: 'read_file', input: {} }], timestamp: 1_700_000_001_000, usage: { input: 100, output: 5 } },
  { id: 'u2', role: 'user', content: [{ type: 'tool_result', tool_use_id: 't1', content: 'x' }], timestamp: 1_700_000_002_000 },
  { id: 'a2', role: 'assistant', content: [text(ANSWER), { type: 'image', source: { type: 'path', media_type: 'image/png', path: '/tmp/gone.png' } }],
    provider: 'openai', model: 'gpt-5.5', timestamp: 1_700_000_003_000, usage },
]);
const config = (theme: string) => JSON.stringify({ config_version: 3, theme, unified_hotkey_mode: 'ShortPressRecord' });

// The user turns the mouse wheel over the conversation: a move of the user's, unlike one of the layout.
async function scrollUpByWheel(page: Page): Promise<void> {
  await page.locator('.chat-transcript-scroller').hover();
  await page.mouse.wheel(0, -2000);
}

async function openChat(page: Page): Promise<void> {
  await page.getByRole('button', { name: '首页' }).waitFor();
  await page.getByRole('button', { name: '助理' }).click();
  await page.locator('.chat-page').waitFor();
}

describe('chat page against the end-to-end host', () => {
  it.each(['light', 'dark'])('renders a stored answer: GFM, highlighted code, raw HTML as text, remote images as links, knowledge links (%s)', async (theme) => {
    const { host, context } = await session.launch(config(theme), { files: { 'chat_sessions/current.json': rich } });
    const page = await session.frame();
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const requests: string[] = [];
    page.on('request', (request) => requests.push(request.url()));
    await openChat(page);
    const answer = page.locator('[data-message-id="a2"]');
    await answer.locator('table').waitFor();
    expect(await page.locator('.chat-message').count()).toBe(2);
    expect(await answer.locator('input[type="checkbox"]').count()).toBe(2);
    expect(await answer.locator('#user-content-fn-1').count()).toBe(1);
    expect(await answer.locator('pre code.hljs .hljs-keyword').first().textContent()).toBe('fn');
    expect(await answer.locator('pre code').nth(1).locator('span').count()).toBe(0);
    expect(await answer.locator('b').count()).toBe(0);
    await answer.getByText('<b>not bold</b>', { exact: false }).waitFor();
    await answer.getByText('[图片不可显示]').waitFor();
    await answer.getByText(/输入 1\.3K/).waitFor();
    // An ordered list's numbers stand inside the answer's column, left of their items' text.
    const list = await answer.locator('ol').first().evaluate((ol) => {
      const item = ol.querySelector('li') as HTMLElement;
      const number = document.createElement('span');
      number.textContent = '2. ';
      item.append(number);
      const width = number.getBoundingClientRect().width;
      number.remove();
      return { indent: item.getBoundingClientRect().left - (ol.parentElement as HTMLElement).getBoundingClientRect().left, width };
    });
    expect(list.indent, JSON.stringify(list)).toBeGreaterThanOrEqual(list.width);
    // Code tokens read on their panel in either look (the weakest, GitHub light's keyword red, at 4.3); the dark look's panel is dark.
    const code = await answer.locator('pre').first().evaluate((pre) => ({
      panel: getComputedStyle(pre).backgroundColor,
      text: getComputedStyle(pre).color,
      keyword: getComputedStyle(pre.querySelector('.hljs-keyword') as Element).color,
      number: getComputedStyle(pre.querySelector('.hljs-number') as Element).color,
    }));
    expect(code.panel, JSON.stringify(code)).toBe(theme === 'dark' ? 'rgb(45, 45, 45)' : 'rgb(246, 248, 250)');
    for (const colour of [code.text, code.keyword, code.number]) expect(contrast(colour, code.panel), JSON.stringify(code)).toBeGreaterThan(4);
    await answer.locator('pre').first().scrollIntoViewIfNeeded();
    await screenshot(page, `chat-answer-${theme}`);

    expect(requests.filter((url) => url.includes('images.example'))).toEqual([]);
    expect(await answer.locator('img').count()).toBe(0);
    await answer.locator('a.chat-markdown-remote-image', { hasText: 'cdn' }).waitFor();
    await answer.getByText(/chart/).click();
    await expect.poll(async () => (await host.state()).opened).toContain('url https://images.example/chart.png?leak=secret');
    expect(requests.filter((url) => url.includes('images.example'))).toEqual([]);

    await answer.getByRole('button', { name: '复制消息' }).click();
    await answer.getByRole('button', { name: '已复制' }).waitFor();
    await answer.getByRole('button', { name: '复制消息' }).waitFor();

    await answer.getByText('the plan').click();
    const preview = page.locator('.chat-preview');
    await preview.getByText('知识文件').waitFor();
    await preview.getByRole('button', { name: '关闭预览' }).click();
  });

  // 2,000 rendered messages and three page changes take a busy machine a good part of the default 30 s.
  it('keeps 2,000 stored messages to the visible rows, follows the end, and keeps it across pages', async () => {
    const messages = Array.from({ length: 2_000 }, (_, index) => ({
      id: `m${index}`, role: index % 2 === 0 ? 'user' : 'assistant', content: [text(`message ${index}`)], timestamp: 1_700_000_000_000 + index,
      ...(index % 2 === 1 ? { usage: { input: 1, output: 1 } } : {}),
    }));
    const { host } = await session.launch(config('light'), { files: { 'chat_sessions/current.json': sessionFile(messages) } });
    const page = await session.frame();
    await openChat(page);
    await page.locator('[data-message-id="m1999"]').waitFor();
    const rows = await page.locator('.chat-row').count();
    const visible = await page.evaluate(() => {
      const scroller = document.querySelector('.chat-transcript-scroller') as HTMLElement;
      const box = scroller.getBoundingClientRect();
      return [...document.querySelectorAll('.chat-row')].filter((row) => {
        const rect = row.getBoundingClientRect();
        return rect.bottom > box.top && rect.top < box.bottom;
      }).length;
    });
    expect(rows).toBeLessThanOrEqual(visible + 12);

    // Scrolling away once the list has been positioned (its loading cover gone).
    await page.locator('.chat-loading-cover').waitFor({ state: 'detached' });
    await scrollUpByWheel(page);
    await page.getByRole('button', { name: /回到最新消息/ }).click();
    await page.getByRole('button', { name: /回到最新消息/ }).waitFor({ state: 'detached' });

    await page.getByRole('button', { name: '首页' }).click();
    await page.locator('.home-page').waitFor();
    await page.getByRole('button', { name: '助理' }).click();
    const toEnd = () => page.locator('.chat-transcript-scroller').evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop);
    await expect.poll(toEnd).toBeLessThanOrEqual(2);
    await page.locator('[data-message-id="m1999"]').waitFor();

    // While an answer streams the view follows it, until the user scrolls away.
    for (const streamed of ['Str', 'Streaming an answer', `Streaming an answer\n\n${'line\n\n'.repeat(20)}`]) {
      await host.emit('chat-event', { type: 'assistant_delta', text: streamed }, 'main');
      await page.locator('.chat-message.streaming').getByText(streamed.split('\n')[0] as string).waitFor();
      await expect.poll(toEnd).toBeLessThanOrEqual(2);
    }
    // Scrolled away during streaming: the view stays put (the streaming row is out of the
    // drawn range then) and the jump button brings it back.
    await scrollUpByWheel(page);
    const jumpButton = page.getByRole('button', { name: /回到最新消息/ });
    await jumpButton.waitFor();
    await host.emit('chat-event', { type: 'assistant_delta', text: 'Streaming an answer that goes on' }, 'main');
    await host.emit('chat-event', { type: 'reasoning_delta', delta_chars: 1 }, 'main');
    // Two frames after the deltas: the display took the newest text.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await toEnd()).toBeGreaterThan(32);
    await jumpButton.click();
    await expect.poll(toEnd).toBeLessThanOrEqual(2);
    await page.getByText('Streaming an answer that goes on').waitFor();

  }, 60_000);

  it('covers a long conversation with its loading state until it shows its newest answer, drawn in pieces', async () => {
    const opening = (index: number) => `Paragraph ${index} of the long answer,`;
    const long = Array.from({ length: 3_000 }, (_, index) => `${opening(index + 1)} with **bold** words.`).join('\n\n');
    const messages = Array.from({ length: 200 }, (_, index) => ({
      id: `m${index}`, role: index % 2 === 0 ? 'user' : 'assistant', timestamp: 1_700_000_000_000 + index,
      content: [text(index === 199 ? long : `message ${index}`)], ...(index % 2 === 1 ? { usage: { input: 1, output: 1 } } : {}),
    }));
    const { host } = await session.launch(config('light'), { files: { 'chat_sessions/current.json': sessionFile(messages) } });
    const page = await session.frame();
    await host.hold('load_chat_session');
    await openChat(page);
    const cover = page.locator('.chat-loading-cover');
    await cover.getByText('正在加载对话…').waitFor();
    expect(await page.locator('.chat-region').getAttribute('aria-busy')).toBe('true');
    await screenshot(page, 'chat-long-conversation-loading');

    await host.release('load_chat_session');
    await cover.waitFor({ state: 'detached' });
    const answer = page.locator('[data-message-id="m199"]');
    // The end first, formatted; the pieces far above it wait for their
    // formatting until the view comes near them, holding their text plain.
    await answer.locator('.chat-markdown-piece').last().locator('strong').first().waitFor();
    expect(await answer.locator('.chat-markdown-piece').last().textContent()).toContain(opening(3_000));
    expect(await answer.locator('.chat-markdown-plain[data-out]').count()).toBeGreaterThan(100);
    expect(await answer.locator('strong').count()).toBeLessThan(3_000);
    expect(await answer.locator('.chat-markdown-plain').first().textContent()).toContain(`${opening(1)} with bold words.`);
    const toEnd = () => page.locator('.chat-transcript-scroller').evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop);
    await expect.poll(toEnd).toBeLessThanOrEqual(2);
    await screenshot(page, 'chat-long-conversation-loaded');
  }, 60_000);

  it('writes three deltas that arrive within one frame to the streaming bubble once', async () => {
    const { host, context } = await session.start(config('light'));
    // Counts the events the page's stream delivers; it runs before the page's own handler.
    await context.addInitScript(() => {
      const Native = window.EventSource;
      window.EventSource = class extends Native {
        constructor(url: string | URL, init?: EventSourceInit) {
          super(url, init);
          this.addEventListener('message', () => {
            (window as unknown as { eventsHeard: number }).eventsHeard += 1;
          });
        }
      };
      (window as unknown as { eventsHeard: number }).eventsHeard = 0;
    });
    const page = await openFrame(context, host);
    await openChat(page);
    await host.emit('chat-event', { type: 'assistant_delta', text: 'one' }, 'main');
    await page.locator('.chat-message.streaming').getByText('one').waitFor();
    // Every batch of DOM changes that touches the streaming bubble, with the bubble's text after it.
    await page.evaluate(() => {
      const writes: string[] = [];
      (window as unknown as { bubbleWrites: string[] }).bubbleWrites = writes;
      const bubbleOf = (node: Node) => (node instanceof Element ? node : node.parentElement)?.closest('.chat-message.streaming');
      new MutationObserver((records) => {
        const bubble = records.map((record) => bubbleOf(record.target)).find((found) => found);
        if (bubble) writes.push(bubble.textContent);
      }).observe(document.body, { childList: true, characterData: true, subtree: true });
    });
    const heard = () => page.evaluate(() => (window as unknown as { eventsHeard: number }).eventsHeard);
    const before = await heard();

    // The page's animation frames wait for the clock, so all three deltas land in one frame.
    const now = Date.now();
    await page.clock.install({ time: now });
    await page.clock.pauseAt(now + 1_000);
    for (const streamed of ['one two', 'one two three', 'one two three four']) {
      await host.emit('chat-event', { type: 'assistant_delta', text: streamed }, 'main');
    }
    await expect.poll(heard).toBe(before + 3);
    const writes = () => page.evaluate(() => (window as unknown as { bubbleWrites: string[] }).bubbleWrites);
    expect(await writes()).toEqual([]);
    await page.clock.runFor(17);
    await page.locator('.chat-message.streaming').getByText('one two three four').waitFor();
    await page.clock.runFor(34);
    expect(await writes()).toEqual(['one two three four']);
  });

  it('keeps the streamed answer\'s nodes when the stored answer with its text replaces it, and only then', async () => {
    const { host } = await session.launch(config('light'), { files: { 'chat_sessions/current.json': sessionFile([]) } });
    const page = await session.frame();
    await openChat(page);
    const paragraphs = (label: string) => Array.from({ length: 60 }, (_, index) => `${label} ${index + 1} with **bold** words.`).join('\n\n');
    const question = (id: string) => ({ id, role: 'user', content: [text('write')], timestamp: 1_700_000_000_000 });
    const answer = (id: string, value: string) => ({ id, role: 'assistant', content: [text(value)], timestamp: 1_700_000_001_000, usage: { input: 1, output: 1 } });
    // Streams `streamed`, marks its last bold word, ends the turn with `stored` as the stored answer `id`.
    const turn = async (streamed: string, stored: string, id: string, before: unknown[]) => {
      await host.emit('chat-event', { type: 'assistant_delta', text: streamed }, 'main');
      await page.locator('.chat-message.streaming strong').last().waitFor();
      await page.evaluate(() => {
        const marks = ((window as unknown as { marks?: Element[] }).marks ??= []);
        marks.push([...document.querySelectorAll('.chat-message.streaming strong')].at(-1) as Element);
      });
      const messages = [...before, question(`u${id}`), answer(id, stored)];
      host.writeFile('chat_sessions/current.json', JSON.stringify({ session_id: 's1', created_at: 1, updated_at: 3, messages }));
      await host.emit('chat-event', { type: 'done' }, 'main');
      await page.locator(`[data-message-id="${id}"] .chat-answer-footer`).waitFor();
      await page.locator('.chat-message.streaming').waitFor({ state: 'detached' });
      return messages;
    };
    const kept = () => page.evaluate(() => (window as unknown as { marks: Element[] }).marks.map((mark) => (mark.isConnected ? mark.closest('[data-message-id]')?.getAttribute('data-message-id') ?? null : null)));

    const first = await turn(paragraphs('Kept'), paragraphs('Kept'), 'a1', []);
    expect(await kept()).toEqual(['a1']);
    await turn(paragraphs('Streamed'), paragraphs('Stored'), 'a2', first);
    expect(await kept()).toEqual(['a1', null]);
    expect(await page.locator('.chat-message.assistant').count()).toBe(2);
    await page.locator('[data-message-id="a2"]').getByText('Stored 60 with').waitFor();
  });

  it.each(['light', 'dark'])('shows the empty state, a running tool, the approval card and an error (%s)', async (theme) => {
    const { host } = await session.launch(config(theme));
    const page = await session.frame();
    await openChat(page);
    await page.getByText('今天想让助理帮你做什么？').waitFor();
    await screenshot(page, `chat-empty-${theme}`);

    await host.emit('chat-event', { type: 'tool_call_start', tool_call_id: 'c1', tool: 'shell', arguments: { command: 'ls' } }, 'main');
    await page.getByRole('status').getByText('正在运行命令').waitFor();
    expect(await page.locator('.chat-activity-icon svg').count()).toBe(1);
    await screenshot(page, `chat-running-tool-${theme}`);

    await host.emit('chat-event', { type: 'approval_requested', approval_id: 'a1', tool_call_id: 'c1', tool: 'shell',
      arguments: { command: 'rm -rf build\necho one\necho two', justification: '清理构建目录' } }, 'main');
    const card = page.getByRole('region', { name: '允许助理执行这项操作？' });
    await card.getByText('清理构建目录').waitFor();
    expect(await page.locator('.chat-composer').count()).toBe(0);
    // The tool group's line icon, as the pages draw theirs, and no colour emoji.
    expect(await card.locator('header svg').count()).toBe(1);
    expect(await card.textContent()).not.toMatch(/\p{Extended_Pictographic}/u);
    await screenshot(page, `chat-approval-${theme}`);
    await host.hold('resolve_chat_approval');
    await card.getByRole('button', { name: '允许一次' }).click();
    await expect.poll(async () => (await host.state()).calls.some((call) => call.command === 'resolve_chat_approval')).toBe(true);
    expect(await card.getByRole('button', { name: '拒绝' }).isDisabled()).toBe(true);
    expect(await card.getByRole('button', { name: '允许一次' }).isDisabled()).toBe(true);
    await host.emit('chat-event', { type: 'approval_resolved', approval_id: 'a1' }, 'main');
    await page.locator('.chat-composer').waitFor();

    await host.emit('chat-event', { type: 'error', message: 'upstream', code: 'HTTP', detail: '服务暂时不可用' }, 'main');
    await page.getByRole('alert').getByText('服务暂时不可用').waitFor();
    await screenshot(page, `chat-error-${theme}`);
    // The held answer (the host has no such approval) comes last, so it cannot race the error above.
    await host.release('resolve_chat_approval');
  });
});
