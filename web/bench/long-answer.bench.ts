// A long answer (3,000 paragraphs, about 170 KB) streamed into the chat page through the
// host's loopback events: the longest frame while it streams, the time the
// page spent in long tasks, and the time from the run's end to the final
// answer drawn from the stored conversation.
import { it } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, openFrame } from '../tests/browser/harness';

// What the page's probe keeps while the answer streams.
declare global {
  interface Window {
    longestFrame: number;
    slowFrames: number;
    longTasks: number;
  }
}

const session = browserSession();
const PARAGRAPHS = 3_000;
const STEPS = 300;

const opening = (index: number) => `Paragraph ${index} of the long answer,`;
const paragraph = (index: number) => `${opening(index)} with **bold** words.`;
const answer = Array.from({ length: PARAGRAPHS }, (_, index) => paragraph(index + 1)).join('\n\n');

// Waits until the answer under `scope` is parsed whole (no piece shows its
// source any more) and its last paragraph, inside the last piece, reads
// `text`: a cheap look, so that the waiting does not weigh on the page it measures.
function shows(page: Page, scope: string, text: string): Promise<unknown> {
  return page.waitForFunction(
    ([selector, expected]) => {
      const answer = document.querySelector(`${selector} .chat-markdown`);
      let last = answer?.lastElementChild;
      while (last?.classList.contains('chat-markdown-piece')) last = last.lastElementChild;
      return last?.textContent.startsWith(expected) && !answer?.querySelector('.chat-markdown-source');
    },
    [scope, text] as const, { timeout: 300_000, polling: 250 },
  );
}

it('streams an answer of 3,000 paragraphs', async () => {
  const config = { config_version: 3, unified_hotkey_mode: 'ShortPressRecord' };
  const { host, context } = await session.start(JSON.stringify(config), {
    files: { 'chat_sessions/current.json': Buffer.from(JSON.stringify({ session_id: 's1', created_at: 1, updated_at: 2, messages: [] })) },
  });
  const page = await openFrame(context, host);
  await page.getByRole('button', { name: '首页' }).waitFor();
  await page.getByRole('button', { name: '助理' }).click();
  await page.locator('.chat-page').waitFor();
  // The answer streams into a page that has settled (a second without a slow
  // frame): the first moments after the page opens belong to the opening.
  await page.evaluate(() => new Promise<void>((resolve) => {
    let last = performance.now();
    let lastSlow = last;
    const frame = (now: number) => {
      if (now - last > 50) lastSlow = now;
      last = now;
      if (now - lastSlow > 1000) resolve();
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }));
  await page.evaluate(() => {
    window.longestFrame = 0;
    window.slowFrames = 0;
    window.longTasks = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks += entry.duration;
    }).observe({ type: 'longtask', buffered: false });
    let last = performance.now();
    const frame = (now: number) => {
      window.longestFrame = Math.max(window.longestFrame, now - last);
      if (now - last > 50) window.slowFrames += 1;
      last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });

  const started = Date.now();
  for (let step = 1; step <= STEPS; step += 1) {
    const text = answer.slice(0, Math.round((answer.length * step) / STEPS));
    await host.emit('chat-event', { type: 'assistant_delta', text }, 'main');
  }
  await shows(page, '.chat-message.streaming', opening(PARAGRAPHS));
  const streamed = Date.now() - started;
  const whileStreaming = await page.evaluate(() => ({ longestFrame: window.longestFrame, slowFrames: window.slowFrames, longTasks: window.longTasks }));

  host.writeFile('chat_sessions/current.json', JSON.stringify({
    session_id: 's1', created_at: 1, updated_at: 3, messages: [
      { id: 'u1', role: 'user', content: [{ type: 'text', text: 'write a long answer' }], timestamp: 1_700_000_000_000 },
      { id: 'a1', role: 'assistant', content: [{ type: 'text', text: answer }], timestamp: 1_700_000_001_000, usage: { input: 1, output: 1 } },
    ],
  }));
  const ended = Date.now();
  await host.emit('chat-event', { type: 'done' }, 'main');
  await shows(page, '[data-message-id="a1"]', opening(PARAGRAPHS));
  const finalRender = Date.now() - ended;
  const { longestFrame, slowFrames, longTasks } = await page.evaluate(() => ({ longestFrame: window.longestFrame, slowFrames: window.slowFrames, longTasks: window.longTasks }));
  console.log(`${Math.round(answer.length / 1000)} KB answer in ${STEPS} deltas: streamed in ${streamed} ms, longest frame ` +
    `${Math.round(whileStreaming.longestFrame)} ms, ${whileStreaming.slowFrames} frames over 50 ms, long tasks ${Math.round(whileStreaming.longTasks)} ms; final render ${finalRender} ms, ` +
    `longest frame overall ${Math.round(longestFrame)} ms, ${slowFrames} frames over 50 ms overall, long tasks overall ${Math.round(longTasks)} ms`);
});
