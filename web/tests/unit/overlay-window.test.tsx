import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OverlayWindow } from '../../src/windows/overlay/OverlayWindow';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  native = new FakeNative('overlay')
    .on('get_recording_status', () => 'idle')
    .on('start_volume_monitoring', () => null)
    .on('stop_volume_monitoring', () => null)
    .on('show_notification_window', () => null)
    .on('finish_recording', () => null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function send(event: string, payload?: unknown) {
  await act(async () => {
    native.send(event, payload);
    await settle();
  });
}

const bars = () => document.querySelector('.overlay-bars');

describe('overlay', () => {
  it('lights the bars above the threshold only, and lets them fall 400 ms after the last loud sample', async () => {
    render(<OverlayWindow />);
    await send('recording-status-changed', 'recording');
    expect(native.callsOf('start_volume_monitoring')).toEqual([{ deviceId: 'default' }]);
    await send('real-time-volume', { rms_level: 0.0001 });
    expect(bars()?.classList.contains('active')).toBe(false);
    await send('real-time-volume', { rms_level: 0.02 });
    expect(bars()?.classList.contains('active')).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(399));
    expect(bars()?.classList.contains('active')).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(bars()?.classList.contains('active')).toBe(false);
  });

  it('stops monitoring when the recording ends and ignores volume afterwards', async () => {
    render(<OverlayWindow />);
    await send('recording-status-changed', 'recording');
    await send('recording-status-changed', 'idle');
    expect(native.callsOf('stop_volume_monitoring')).toHaveLength(1);
    expect(native.listeners('real-time-volume')).toBe(0);
  });

  it('shows thinking for the assistant or a corrected dictation, transcribing otherwise', async () => {
    const { container } = render(<OverlayWindow />);
    await send('active-function-changed', { function: 'input', aiEnabled: false });
    await send('recording-status-changed', 'processing');
    expect(container.textContent).toContain('转写中');
    await send('active-function-changed', { function: 'input', aiEnabled: true });
    expect(container.textContent).toContain('思考中');
  });

  it('says a start refused while the assistant waits on its card needs the answer first, for 4 s', async () => {
    const { container } = render(<OverlayWindow />);
    await send('active-function-changed', { function: 'assistant', aiEnabled: false });
    await send('recording-status-changed', 'processing');
    const text = () => container.querySelector('.overlay-processing-text')?.textContent;
    expect(text()).toBe('思考中');
    await send('recording-start-refused', 'awaiting_approval');
    await send('recording-status-changed', 'processing');
    expect(text()).toBe('请先回答卡片');
    expect(container.querySelector('[role="status"]')?.textContent).toBe('请先回答卡片');
    await act(() => vi.advanceTimersByTimeAsync(3_999));
    expect(text()).toBe('请先回答卡片');
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(text()).toBe('思考中');
    // A second refusal shows it again; the run's end takes it away at once.
    await send('recording-start-refused', 'awaiting_approval');
    expect(text()).toBe('请先回答卡片');
    await send('recording-status-changed', 'idle');
    await send('recording-status-changed', 'processing');
    expect(text()).toBe('思考中');
  });

  it("says why the assistant's model call is tried again until its run moves on, and listens only while it processes", async () => {
    const { container } = render(<OverlayWindow />);
    await send('active-function-changed', { function: 'input', aiEnabled: true });
    await send('recording-status-changed', 'processing');
    expect(native.listeners('agent-event')).toBe(0);
    await send('recording-status-changed', 'idle');
    await send('active-function-changed', { function: 'assistant', aiEnabled: false });
    await send('recording-status-changed', 'processing');
    const retrying = (reason: string, attempt: number) => ({
      type: 'status_change', status: 'retrying', profile: 'voice_assistant', retry: { attempt, max_retries: 3, delay_ms: 60_000, reason },
    });
    await send('agent-event', retrying('timed_out', 2));
    expect(container.querySelector('.overlay-processing-text')?.textContent).toBe('超时重试 2/3');
    await send('agent-event', { ...retrying('rate_limited', 1), profile: 'assistant_chat' });
    expect(container.querySelector('.overlay-processing-text')?.textContent).toBe('超时重试 2/3');
    await send('agent-event', { type: 'thinking_complete', duration_ms: 10, profile: 'voice_assistant' });
    expect(container.querySelector('.overlay-processing-text')?.textContent).toBe('思考中');
    await send('recording-status-changed', 'idle');
    expect(native.listeners('agent-event')).toBe(0);
  });

  it('asks for the ended notification at the limit, and finishes the recording only when that worked', async () => {
    render(<OverlayWindow />);
    await send('recording-limit-reached');
    expect(native.calls.map((call) => call.command)).toEqual(
      expect.arrayContaining(['show_notification_window', 'finish_recording']),
    );
    native.on('show_notification_window', () => {
      throw 'no window';
    });
    await send('recording-limit-reached');
    expect(native.callsOf('finish_recording')).toHaveLength(1);
  });
});

describe('overlay motion', () => {
  it('keeps the capsule through the fade-out after idle, then removes it so the next request enters afresh', async () => {
    render(<OverlayWindow />);
    await send('recording-status-changed', 'processing');
    await send('recording-status-changed', 'idle');
    const container = document.querySelector('.overlay-container');
    expect(container?.classList.contains('overlay-visible')).toBe(false);
    expect(document.querySelector('.overlay-capsule')).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(document.querySelector('.overlay-capsule')).toBeNull();
  });
});
