import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../../src/bridge/native.generated';
import type { ContentBlock } from '../../src/pages/chat/message-text';
import { TranscriptList, type TranscriptListProps } from '../../src/pages/chat/TranscriptList';

// Counts the renders of each block text: a stored bubble that re-renders draws its blocks again.
const renders = vi.hoisted(() => new Map<string, number>());
vi.mock('../../src/pages/chat/ContentBlocks', () => ({
  ContentBlocks: ({ blocks }: { blocks: ContentBlock[] }) => {
    const key = blocks.map((block) => (block.type === 'text' ? block.text : block.type)).join('|');
    renders.set(key, (renders.get(key) ?? 0) + 1);
    return <span>{key}</span>;
  },
}));

// jsdom lays nothing out: the scroller gets a window's height so that rows are drawn.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('chat-transcript-scroller') ? 10_000 : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('chat-row') ? 60 : 0;
  });
});
afterEach(() => {
  cleanup();
  renders.clear();
  vi.restoreAllMocks();
});

const stored: ChatMessage[] = [
  { id: 'u1', role: 'user', content: [{ type: 'text', text: 'question' }], timestamp: 1 },
  { id: 'a1', role: 'assistant', content: [{ type: 'text', text: 'first answer' }], timestamp: 2 },
];
const props = (patch: Partial<TranscriptListProps>): TranscriptListProps => ({
  messages: stored, visible: true, initialising: false, transientMessages: [], streamingText: '', pendingCalls: [], planSteps: [],
  planExplanation: null, activity: [], phase: 'idle', hideTrailingUsage: false, ...patch,
});

describe('transcript list', () => {
  it('re-renders only the running turn while its text streams', () => {
    const view = render(<TranscriptList {...props({ phase: 'streaming', streamingText: 'He' })} />);
    const before = renders.get('first answer') ?? 0;
    for (const streamed of ['Hel', 'Hell', 'Hello']) view.rerender(<TranscriptList {...props({ phase: 'streaming', streamingText: streamed })} />);
    expect(renders.get('first answer') ?? 0).toBe(before);
    expect(renders.get('Hello')).toBe(1);
  });

  // The stored answer that the reload brings takes over the streamed bubble's
  // nodes, whether the page drew the stream's whole text or fell behind it.
  it.each([
    ['the whole text streamed', 'Hello world'],
    ['the stream\'s last part not drawn yet', 'Hello wor'],
  ])('keeps the streamed answer\'s nodes for the stored answer: %s', (_name, drawn) => {
    const view = render(<TranscriptList {...props({ phase: 'streaming', streamingText: drawn })} />);
    const streamed = screen.getByText(drawn);
    const answered = [...stored, { id: 'u2', role: 'user', content: [{ type: 'text', text: 'again' }], timestamp: 3 },
      { id: 'a2', role: 'assistant', content: [{ type: 'text', text: 'Hello world' }], timestamp: 4 }] satisfies ChatMessage[];
    view.rerender(<TranscriptList {...props({ messages: answered })} />);
    expect(screen.getByText('Hello world')).toBe(streamed);
  });

  it('names the tool of the first pending call, hides the status while an approval waits, and counts a plan of three steps', () => {
    const steps = [{ step: 'look', status: 'completed' }, { step: 'edit', status: 'in_progress' }, { step: 'check', status: 'pending' }];
    const view = render(<TranscriptList {...props({ phase: 'acting', pendingCalls: [{ id: 'c1', name: 'read_file', args: {} }], planSteps: steps })} />);
    expect(screen.getByRole('status').textContent).toContain('正在查看文件');
    expect(screen.getByRole('button', { name: /已完成 1\/3 步/ })).toBeTruthy();
    view.rerender(<TranscriptList {...props({ phase: 'thinking', planSteps: steps.slice(0, 2) })} />);
    expect(screen.getByRole('status').textContent).toBe('正在思考edit');
    expect(screen.queryByRole('button', { name: /已完成/ })).toBeNull();
    view.rerender(<TranscriptList {...props({ phase: 'awaiting_approval', pendingCalls: [{ id: 'c1', name: 'shell', args: {} }] })} />);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('says why a model call waits to be tried again and counts the wait down to the retry', async () => {
    vi.useFakeTimers({ now: 100_000 });
    try {
      const retry = { notice: { attempt: 1, max_retries: 3, delay_ms: 20_000, reason: 'rate_limited' as const }, since: 100_000 };
      render(<TranscriptList {...props({ phase: 'thinking', retry })} />);
      expect(screen.getByRole('status').textContent).toBe('请求过于频繁，20 秒后重试（1/3）');
      await act(() => vi.advanceTimersByTimeAsync(5_000));
      expect(screen.getByRole('status').textContent).toBe('请求过于频繁，15 秒后重试（1/3）');
      await act(() => vi.advanceTimersByTimeAsync(15_000));
      expect(screen.getByRole('status').textContent).toBe('请求过于频繁，正在重试（1/3）');
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['streaming', '模型服务尚未响应，110 秒后改用非流式请求', '模型服务尚未响应，100 秒后改用非流式请求', '模型服务尚未响应，正在改用非流式请求'],
    ['plain', '模型服务仍未响应，已改用非流式请求，110 秒内无响应将重试', '模型服务仍未响应，已改用非流式请求，100 秒内无响应将重试',
      '模型服务仍未响应，已改用非流式请求'],
  ] as const)('says that the %s request has no answer yet and counts down to the next step', async (request, first, later, due) => {
    vi.useFakeTimers({ now: 100_000 });
    try {
      const retry = { notice: { request, wait_left_ms: 110_000 }, since: 100_000 };
      render(<TranscriptList {...props({ phase: 'thinking', retry })} />);
      expect(screen.getByRole('status').textContent).toBe(first);
      await act(() => vi.advanceTimersByTimeAsync(10_000));
      expect(screen.getByRole('status').textContent).toBe(later);
      await act(() => vi.advanceTimersByTimeAsync(100_000));
      expect(screen.getByRole('status').textContent).toBe(due);
    } finally {
      vi.useRealTimers();
    }
  });
});
