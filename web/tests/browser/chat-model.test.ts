import { createServer, type Server, type Socket } from 'node:net';
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { Aimock } from './aimock';
import { browserSession } from './harness';
import { scaled } from './time-scale';

const session = browserSession();
let peer: Aimock | undefined;
afterEach(async () => {
  await peer?.stop();
  peer = undefined;
});

const STORY = 'Once upon a time a small fox crossed the frozen river to find the lantern its mother had left burning.';
const FIXTURES = [
  // Four characters a piece, one piece every 60 ms: the answer streams in many pieces.
  { match: { userMessage: 'tell a story' }, response: { content: STORY }, chunkSize: 4, latency: 60 },
  // A turn that runs a tool: two requests whose usage the answer shows summed.
  { match: { userMessage: 'what time is it', hasToolResult: true }, response: { content: 'It is noon where you are.', usage: { prompt_tokens: 500, completion_tokens: 30 } } },
  { match: { userMessage: 'what time is it' },
    response: { toolCalls: [{ id: 'call_time', name: 'current_datetime', arguments: {} }], usage: { prompt_tokens: 1000, completion_tokens: 20 } } },
  { match: { userMessage: 'where is the plan' }, response: { content: 'It is in [the plan](knowledge/plan.md).' } },
  // Slow enough that the user stops it long before its end.
  { match: { userMessage: 'a long answer' }, response: { content: 'word '.repeat(200) }, chunkSize: 5, latency: 150 },
  // The provider refuses the streamed request and the plain one it falls back to, then answers.
  ...[0, 1].map((sequenceIndex) => ({
    match: { userMessage: 'flaky question', sequenceIndex }, response: { error: { message: 'the provider is down', type: 'invalid_request_error' }, status: 400 },
  })),
  { match: { userMessage: 'flaky question', sequenceIndex: 2 }, response: { content: 'Answered on the second try.' } },
  // A rate limit on the streamed request and its plain fallback that asks for a wait of 3 s, then the answer.
  ...[0, 1].map((sequenceIndex) => ({
    match: { userMessage: 'a busy question', sequenceIndex },
    response: { error: { message: 'slow down', type: 'rate_limit_error' }, status: 429, retryAfter: 3 },
  })),
  { match: { userMessage: 'a busy question', sequenceIndex: 2 }, response: { content: 'Answered after the wait.' } },
];

// A model service on 127.0.0.1 that takes every request and answers nothing.
async function silentService(): Promise<{ baseUrl: string; requested: Promise<void>; close: () => Promise<void> }> {
  const sockets: Socket[] = [];
  let requested = () => undefined as void;
  const firstRequest = new Promise<void>((resolve) => { requested = resolve; });
  const server: Server = createServer((socket) => {
    sockets.push(socket);
    socket.once('data', () => requested());
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as { port: number };
  const close = () => new Promise<void>((resolve) => {
    for (const socket of sockets) socket.destroy();
    server.close(() => resolve());
  });
  return { baseUrl: `http://127.0.0.1:${port}`, requested: firstRequest, close };
}

async function start(files: Record<string, Buffer> = {}, endpoint?: string): Promise<{ page: Page; host: Awaited<ReturnType<typeof session.launch>>['host']; model: Aimock }> {
  const model = await Aimock.start(FIXTURES);
  peer = model;
  const provider = { endpoint: endpoint ?? `${model.baseUrl}/v1`, api_key: 'sk-test', model: 'gpt-test', enabled: true };
  const config = {
    config_version: 3, theme: 'light', unified_hotkey_mode: 'ShortPressRecord',
    ai: { chat: { provider: 'openai_compatible', model: 'gpt-test' }, providers: { openai_compatible: provider } },
  };
  const { host } = await session.launch(JSON.stringify(config), { files });
  const page = await session.frame();
  await page.getByRole('button', { name: '首页' }).waitFor();
  await page.getByRole('button', { name: '助理' }).click();
  await page.locator('.chat-page').waitFor();
  return { page, host, model };
}

async function send(page: Page, text: string): Promise<void> {
  await page.locator('.chat-input').fill(text);
  await page.getByRole('button', { name: '发送', exact: true }).click();
}

// Every text the streaming bubble showed, in order, recorded in the page itself.
function recordStreamedTexts(page: Page): Promise<void> {
  return page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { streamed: string[] }).streamed = seen;
    new MutationObserver(() => {
      const text = document.querySelector('.chat-message.streaming')?.textContent ?? '';
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

describe('chat page with a real model peer', () => {
  it('streams an answer in pieces and keeps it', async () => {
    const { page, host } = await start();
    await recordStreamedTexts(page);
    await send(page, 'tell a story');
    const answer = page.locator('.chat-message:not(.streaming)').filter({ hasText: 'lantern its mother had left burning.' });
    await answer.waitFor({ timeout: scaled(20_000) });
    await page.getByRole('button', { name: '发送', exact: true }).waitFor();

    const streamed = await page.evaluate(() => (window as unknown as { streamed: string[] }).streamed);
    const partial = streamed.filter((text) => text.length < STORY.length);
    expect(partial.length).toBeGreaterThanOrEqual(3);
    for (const text of partial) expect(STORY.startsWith(text.trim())).toBe(true);

    const stored = JSON.parse(host.file('chat_sessions/current.json') ?? '{}') as { messages: { role: string; content: { text?: string }[] }[] };
    expect(stored.messages.map((message) => message.role)).toEqual(['user', 'assistant']);
    expect(stored.messages[1]?.content[0]?.text).toBe(STORY);
  });

  it('sums the usage of a turn that ran a tool and shows the stored conversation after a reload', async () => {
    const { page } = await start();
    await send(page, 'what time is it');
    const answer = page.locator('.chat-message').filter({ hasText: 'It is noon where you are.' });
    await answer.getByText(/输入 1\.5K/).waitFor({ timeout: scaled(20_000) });
    await answer.getByText('输出 50').waitFor();

    await page.reload();
    await page.getByRole('button', { name: '首页' }).waitFor();
    await page.getByRole('button', { name: '助理' }).click();
    await page.locator('.chat-message').filter({ hasText: 'what time is it' }).waitFor();
    await answer.getByText(/输入 1\.5K/).waitFor();
    await answer.getByText('输出 50').waitFor();
  });

  it('opens a knowledge file the answer links to in its editor', async () => {
    const { page } = await start({ 'memory/knowledge/plan.md': Buffer.from('Ship the chat page first.\n') });
    await send(page, 'where is the plan');
    await page.locator('.chat-message:not(.streaming)').getByRole('link', { name: 'the plan' }).click();
    const preview = page.locator('.chat-preview');
    await preview.getByText('Ship the chat page first.').waitFor();
    await preview.getByRole('button', { name: '打开编辑' }).click();
    await page.locator('.page[data-page="dictionary"] .knowledge-editor-root .ProseMirror').getByText('Ship the chat page first.').waitFor();
    expect(await preview.count()).toBe(0);
  });

  it('stops an answer mid-stream', async () => {
    const { page } = await start();
    await send(page, 'a long answer');
    const streaming = page.locator('.chat-message.streaming');
    await streaming.getByText('word word', { exact: false }).waitFor({ timeout: scaled(20_000) });
    await page.getByRole('button', { name: '停止', exact: true }).click();
    await page.getByRole('button', { name: '发送', exact: true }).waitFor({ timeout: scaled(20_000) });
    // A stop ends with the stored conversation read back in place of what
    // streamed, and the composer opens once it is shown; a busy machine shows
    // the send button well before that.
    await page.locator('.chat-composer:not(.disabled)').waitFor({ timeout: scaled(20_000) });
    const shown = await page.locator('.chat-transcript-scroller').textContent();
    const words = (shown?.match(/word/g) ?? []).length;
    expect(words).toBeLessThan(200);
    // Nothing more arrives once stopped.
    await new Promise((resolve) => setTimeout(resolve, 600));
    expect(((await page.locator('.chat-transcript-scroller').textContent())?.match(/word/g) ?? []).length).toBe(words);
    expect(await streaming.count()).toBe(0);
  });

  it('retries a send that failed before any output', async () => {
    const { page, model } = await start();
    await send(page, 'flaky question');
    const notice = page.getByRole('alert');
    await notice.getByText('the provider is down', { exact: false }).waitFor({ timeout: scaled(20_000) });
    await notice.getByText('OpenAI 兼容 · gpt-test').waitFor();
    await notice.getByRole('button', { name: '重试' }).click();
    await page.locator('.chat-message').filter({ hasText: 'Answered on the second try.' }).waitFor({ timeout: scaled(20_000) });
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await page.locator('.chat-message').filter({ hasText: 'flaky question' }).count()).toBe(1);
    expect((await model.journal()).filter((entry) => entry.path.endsWith('/chat/completions')).length).toBe(3);
  });

  it('says that a rate-limited answer waits for its retry, and why', async () => {
    const { page, host } = await start();
    await send(page, 'a busy question');
    await page.getByRole('status').getByText(/^请求过于频繁，[1-3] 秒后重试（1\/3）$/).waitFor({ timeout: scaled(20_000) });
    // The host's clock passes the server's 3 s: the retry is answered.
    await host.advance(3000);
    await page.locator('.chat-message').filter({ hasText: 'Answered after the wait.' }).waitFor({ timeout: scaled(20_000) });
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  // The host's clock drives the stream's waits; the plain request's own
  // limit is the transport's, on the machine's clock, so its retries and the
  // time-out's message are the native tests' to show.
  it('says from the first wait on that a silent service has not answered, and when it falls back to a plain request', async () => {
    const silent = await silentService();
    try {
      const { page, host } = await start({}, `${silent.baseUrl}/v1`);
      await send(page, 'are you there');
      await silent.requested;
      const status = async () => (await page.locator('.chat-status').allTextContents()).join('');
      const streamingSilent = /^模型服务尚未响应，\d+ 秒后改用非流式请求$/;
      // Within half a minute of the host's clock the line says so; until then it thinks.
      for (let waited = 0; waited < 30_000 && !streamingSilent.test(await status()); waited += 1000) {
        expect(await status()).toBe('正在思考');
        await host.advance(1000);
      }
      expect(await status()).toMatch(streamingSilent);
      const plainSilent = /^模型服务仍未响应，已改用非流式请求，\d+ 秒内无响应将重试$/;
      await host.advanceUntil(async () => plainSilent.test(await status()), 1000);
      expect(await page.getByRole('alert').count()).toBe(0);
    } finally {
      await silent.close();
    }
  });

  it('shows the load-failure banner while the stored conversation cannot be loaded', async () => {
    await session.launch(JSON.stringify({ config_version: 3, theme: 'light', unified_hotkey_mode: 'ShortPressRecord' }));
    const page = await session.frame();
    await page.route(/cmd=load_chat_session/, (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, value: '读取会话失败: Permission denied' }) }));
    await page.getByRole('button', { name: '首页' }).waitFor();
    await page.getByRole('button', { name: '助理' }).click();
    const banner = page.locator('.chat-load-error');
    await banner.getByText('对话加载失败').waitFor();
    await banner.getByText('读取会话失败: Permission denied').waitFor();
    await banner.getByText('SESSION').waitFor();
    expect(await banner.locator('.modal-close').count()).toBe(0);
  });
});
