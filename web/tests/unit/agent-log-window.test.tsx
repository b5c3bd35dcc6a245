import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AgentLogWindow } from '../../src/windows/agent-log/AgentLogWindow';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;

beforeEach(() => {
  vi.useFakeTimers();
  sessionStorage.clear();
  native = new FakeNative('agent-log').on('cancel_agent', () => new Promise(() => undefined)).on('hide_agent_log_window', () => null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function send(event: string, payload?: unknown) {
  await act(async () => {
    native.send(event, payload);
    await settle();
  });
}

describe('agent log window', () => {
  it('comes back on the log it showed when its page loads again, and a cancelled run still closes', async () => {
    render(<AgentLogWindow />);
    await send('agent-event', { type: 'task_start', profile: 'voice_assistant', task: '查天气' });
    await send('agent-event', { type: 'tool_activity', profile: 'voice_assistant', id: 't1', tool: 'http_request', title: '天气预报' });
    cleanup();
    render(<AgentLogWindow />);
    expect(screen.getByText('查天气')).toBeTruthy();
    expect(screen.getByText('思考中...')).toBeTruthy();

    await send('agent-event', { type: 'status_change', profile: 'voice_assistant', status: 'cancelled' });
    cleanup();
    render(<AgentLogWindow />);
    expect(screen.getByText('已取消')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1200));
    expect(native.callsOf('hide_agent_log_window')).toHaveLength(1);
    expect(screen.queryByText('查天气')).toBeNull();
  });

  it('shows stopping at once when stop is pressed, before the native side confirms', async () => {
    render(<AgentLogWindow />);
    await send('agent-event', { type: 'task_start', profile: 'voice_assistant', task: '查天气' });
    expect(screen.getByText('思考中...')).toBeTruthy();
    await act(async () => screen.getByRole('button', { name: '取消' }).click());
    expect(screen.getByText('停止中...')).toBeTruthy();
    expect(native.callsOf('cancel_agent')).toHaveLength(1);
  });

  it('closes itself 1200 ms after a cancellation, unless a new task starts first', async () => {
    render(<AgentLogWindow />);
    await send('agent-event', { type: 'task_start', task: 'a' });
    await send('agent-event', { type: 'status_change', status: 'cancelled' });
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await send('agent-event', { type: 'task_start', task: 'b' });
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(native.callsOf('hide_agent_log_window')).toHaveLength(0);
    expect(screen.getByText('b')).toBeTruthy();

    await send('agent-event', { type: 'status_change', status: 'cancelled' });
    expect(screen.getByText('已取消')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1200));
    expect(native.callsOf('hide_agent_log_window')).toHaveLength(1);
    expect(screen.queryByText('b')).toBeNull();
  });

  it('shows a tool result with its duration and preview', async () => {
    render(<AgentLogWindow />);
    await send('agent-event', { type: 'tool_result', title: '读取文件', duration_ms: 0, preview: 'line 1\nline 2' });
    expect(screen.getByText(/读取文件 · 0\.0s/)).toBeTruthy();
    expect(screen.getByText(/line 1/)).toBeTruthy();
  });

  it('marks the plan with a line icon, as every other entry is marked without colour emoji', async () => {
    render(<AgentLogWindow />);
    await send('agent-event', { type: 'plan_update', steps: [{ step: '查天气', status: 'in_progress' }] });
    const entry = document.querySelector('.agent-log-plan') as HTMLElement;
    expect(entry.querySelector('.agent-log-icon svg')).not.toBeNull();
    expect(entry.textContent).not.toMatch(/\p{Extended_Pictographic}/u);
  });
});
