import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AgentRunDetail } from '../../src/bridge/native.generated';
import {
  argumentsText,
  codexEventLabel,
  llmCallLabel,
  messagesWithFinalReply,
  splitPrunedMarkers,
  stepCount,
  timelineLayout,
  toolExecutionLabel,
} from '../../src/pages/home/detail/agent-run-timeline';
import { AgentRunTimeline } from '../../src/pages/home/detail/AgentRunTimeline';
import { FakeNative, settle } from './fake-transport';

const usage = { input_tokens: 0, output_tokens: 0, cache_read_tokens: 0, tool_calls: 0, tool_duration_ms: 0, llm_calls: 0, retries: 0 };
const run = (extra: Partial<AgentRunDetail>): AgentRunDetail => ({
  run_id: 'run_1',
  created_at: 't',
  model: 'gpt-4o',
  provider: 'openai',
  iterations: 0,
  usage,
  messages: [],
  ...extra,
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('run timeline layout', () => {
  it('appends the final reply as a new step unless an assistant message already says it', () => {
    const stored = run({ iterations: 2, messages: [{ role: 'user', text: 'q' }, { role: 'assistant', iteration: 2, text: ' 好的 ' }] });
    expect(messagesWithFinalReply(stored, '好的')).toBe(stored.messages);
    expect(messagesWithFinalReply(stored, '  ')).toBe(stored.messages);
    const withReply = messagesWithFinalReply(stored, '另一个回答');
    expect(withReply.at(-1)).toEqual({ role: 'assistant', iteration: 3, text: '另一个回答' });
    expect(stepCount(stored, withReply)).toBe(3);
    expect(messagesWithFinalReply(run({ messages: [{ role: 'user', text: 'q' }] }), 'a').at(-1)?.iteration).toBe(1);
  });

  it('groups steps, leaves empty ones out and keeps what carries no step apart', () => {
    const stored = run({
      iterations: 3,
      messages: [{ role: 'user', text: 'q' }, { role: 'assistant', iteration: 1 }, { role: 'assistant', iteration: 3, text: 'a' }],
      llm_calls: [
        { phase: 'agent_loop', iteration: 1, attempt: 1, provider: 'p', model: 'm', url_redacted: 'u', request_body: {}, status: 200, duration_ms: 900, proxy_mode: 'auto', http_route: 'auto_system' },
        { phase: 'compaction', attempt: 2, provider: 'p', model: 'm', url_redacted: 'u', request_body: {}, duration_ms: 5, proxy_mode: 'auto', http_route: 'auto_system' },
      ],
      runtime_events: [{ event: 'final_delivery', iteration: 4 }],
    });
    const layout = timelineLayout(stored, stored.messages);
    expect(layout.steps.map((group) => group.step)).toEqual([1, 3, 4]);
    expect(layout.unsteppedMessages).toEqual([{ role: 'user', text: 'q' }]);
    expect(layout.unsteppedTraces.llmCalls.map((call) => call.phase)).toEqual(['compaction']);
    expect((stored.llm_calls ?? []).map((call, index) => llmCallLabel(call, index + 1))).toEqual([
      '#1 · agent_loop attempt 1 · HTTP 200 · 900ms',
      '#2 · compaction attempt 2 · 5ms',
    ]);
  });

  it('labels tool and bridge entries, prints arguments and finds pruned screenshots', () => {
    expect(
      toolExecutionLabel(
        { call_id: 'c', tool_name: 'read_file', arguments: {}, status: 'ok', title: '', output: '', preview: '', truncated: false, duration_ms: 12, screenshot_paths: [] },
        3,
      ),
    ).toBe('#3 · ok · read_file · 12ms');
    expect(codexEventLabel({ method: 'turn/start', direction: 'client_request' }, 1)).toBe('#1 · client_request · turn/start');
    expect(codexEventLabel({ method: 'turn/start', direction: 'client_request', duration_ms: 0 }, 1)).toBe('#1 · client_request · turn/start · 0ms');
    expect(argumentsText('{"path":"a"}')).toBe('{\n  "path": "a"\n}');
    expect(argumentsText('{bad')).toBe('{bad');
    expect(splitPrunedMarkers('[image data removed - already processed by model]')).toEqual([{ pruned: true, text: '' }]);
    expect(splitPrunedMarkers('a[image data removed - already processed by model]b')).toEqual([
      { pruned: false, text: 'a' },
      { pruned: true, text: '' },
      { pruned: false, text: 'b' },
    ]);
  });
});

describe('run timeline panel', () => {
  it('loads once on first expansion and shows a failure text', async () => {
    const native = new FakeNative('main').on('get_agent_run', () => {
      throw 'Agent 链路记录格式错误: trailing characters at line 1 column 9';
    });
    render(<AgentRunTimeline runId="run_1" onScreenshot={() => undefined} />);
    const toggle = screen.getByRole('button', { name: /查看 Agent 完整链路/ });
    expect(native.callsOf('get_agent_run')).toHaveLength(0);
    await act(async () => {
      fireEvent.click(toggle);
      await settle();
    });
    expect(screen.getByText('Agent 链路记录格式错误: trailing characters at line 1 column 9')).toBeTruthy();
    await act(async () => {
      fireEvent.click(toggle);
      fireEvent.click(toggle);
      await settle();
    });
    expect(native.callsOf('get_agent_run')).toEqual([{ runId: 'run_1' }]);
  });

  it('says "Failed to load Agent run" for a failure that is no text, and the counts once loaded', async () => {
    new FakeNative('main').on('get_agent_run', () => {
      throw new Error('boom');
    });
    render(<AgentRunTimeline runId="run_1" onScreenshot={() => undefined} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button'));
      await settle();
    });
    expect(screen.getByText('Failed to load Agent run')).toBeTruthy();
    cleanup();

    new FakeNative('main').on('get_agent_run', () => run({ iterations: 2, messages: [{ role: 'user', text: 'q' }] }));
    render(<AgentRunTimeline runId="run_2" finalReply="答" onScreenshot={() => undefined} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button'));
      await settle();
    });
    expect(screen.getByRole('button').textContent).toContain('查看 Agent 完整链路（2 步 · 2 条消息）');
  });
});
