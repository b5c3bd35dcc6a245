import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APPROVAL_ARM_MS } from '../../src/windows/notification/use-arming';
import { NotificationWindow } from '../../src/windows/notification/NotificationWindow';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  sessionStorage.clear();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  native = new FakeNative('notification')
    .on('hide_notification_window', () => null)
    .on('cancel_recording', () => null)
    .on('get_config', () => ({ unified_hotkey: { keys: ['LCtrl', 'LWin'] } }));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function mount() {
  render(<NotificationWindow />);
  await act(() => settle());
}

async function send(event: string, payload?: unknown) {
  await act(async () => {
    native.send(event, payload);
    await settle();
  });
}

const hides = () => native.callsOf('hide_notification_window').length;

describe('notification window', () => {
  it('a busy hint never covers another card, and restarts its own countdown', async () => {
    await mount();
    await send('show-asr-error-notification', 'rec-1');
    await send('show-task-busy');
    expect(screen.getByText('语音识别失败')).toBeTruthy();

    await send('show-warning-notification');
    await send('show-task-busy');
    expect(screen.getByText('录音将在1分钟内结束')).toBeTruthy();
  });

  it('a busy card closes when the task ends, not while it is processing, and after 4 s by itself', async () => {
    await mount();
    await send('show-task-busy');
    await send('recording-status-changed', 'processing');
    expect(hides()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(3000));
    await send('show-task-busy');
    await act(() => vi.advanceTimersByTimeAsync(3999));
    expect(hides()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(hides()).toBe(1);

    await send('show-task-busy');
    await send('recording-status-changed', 'cancelled');
    expect(hides()).toBe(2);
  });

  it('a speech failure with a record stays for its retry; one without closes after 5 s', async () => {
    await mount();
    await send('show-asr-error-notification', 'rec-1');
    expect(screen.getByText('请检查网络连接，或前往设置确认云端服务配置')).toBeTruthy();
    expect(screen.getByRole('button', { name: '重新转写' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(hides()).toBe(0);

    await send('show-asr-error-notification', '');
    expect(screen.queryByRole('button', { name: '重新转写' })).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(hides()).toBe(1);
    expect(screen.queryByText('语音识别失败')).toBeNull();
  });

  it('a failed hide keeps the card so that a later close tries again', async () => {
    native.on('hide_notification_window', () => {
      throw 'window gone';
    });
    await mount();
    await send('show-ended-notification');
    await act(async () => screen.getByRole('button', { name: '关闭' }).click());
    await act(() => settle());
    expect(screen.getByText('转录会话结束')).toBeTruthy();
  });

  it('before onboarding the missing model shows the short-press hint with the configured keys', async () => {
    await mount();
    await send('show-llm-not-configured-notification');
    expect(screen.getByText('短按快捷键，开始直接说')).toBeTruthy();
    expect(screen.getByText('短按 左 Ctrl + 左 Win 开始直接说，再按一下结束，文字即刻填入输入框。')).toBeTruthy();

    localStorage.setItem('hasCompletedOnboarding', 'true');
    await send('show-llm-not-configured-notification');
    expect(screen.getByText('未配置大模型')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(hides()).toBe(0);
  });
});

// A new load of the page in the same session, as after its web process ended.
async function reload() {
  cleanup();
  await mount();
}

describe('notification window after its page loads again', () => {
  it('comes back on the card it showed, with its retry and what a retry found', async () => {
    native.on('retry_transcription', () => null);
    await mount();
    await send('show-asr-error-notification', JSON.stringify({ recordId: 'rec-1', errorMessage: '服务无响应' }));
    await act(async () => screen.getByRole('button', { name: '重新转写' }).click());
    await reload();
    expect(screen.getByText('语音识别失败')).toBeTruthy();
    expect(screen.getByText('服务无响应')).toBeTruthy();
    // The retry under way went with the old page: it is offered again, and the card still waits for it.
    expect(screen.getByRole('button', { name: '重新转写' })).toHaveProperty('disabled', false);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(hides()).toBe(0);

    await send('transcription-updated', { id: 'rec-1', status: 'success', text: '你好', error_message: null });
    await reload();
    expect(screen.getByText('转写成功')).toBeTruthy();
    expect(screen.getByText('你好')).toBeTruthy();
    // Closed, it stays closed across the next load.
    await act(async () => screen.getByRole('button', { name: '关闭' }).click());
    await act(() => settle());
    await reload();
    expect(screen.queryByText('转写成功')).toBeNull();
  });

  it('a card with a countdown starts it afresh; a page with nothing to show closes its window, a first load does not', async () => {
    await mount();
    expect(hides()).toBe(0);
    await send('show-warning-notification');
    await act(() => vi.advanceTimersByTimeAsync(4000));
    await reload();
    expect(screen.getByText('录音将在1分钟内结束')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(4999));
    expect(hides()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(hides()).toBe(1);
    await reload();
    expect(hides()).toBe(2);
  });

  it('a permission card polls again', async () => {
    native.on('open_accessibility_settings', () => null).on('check_accessibility_permission', () => false);
    await mount();
    await send('show-permission-required-notification');
    const checks = native.callsOf('check_accessibility_permission').length;
    await reload();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(native.callsOf('check_accessibility_permission').length).toBeGreaterThan(checks);
    expect(native.callsOf('open_accessibility_settings')).toHaveLength(1);
    expect(screen.getByText('需要授予辅助功能权限')).toBeTruthy();
  });
});

describe('notification window permissions', () => {
  it('a found permission closes the card even when telling the other windows fails', async () => {
    native.on('open_accessibility_settings', () => null).on('check_accessibility_permission', () => true);
    // The emission fails, as it would over a broken bridge.
    const invoke = native.invoke.bind(native);
    native.invoke = (command: string, args: unknown) =>
      command === 'plugin:event|emit' ? Promise.reject(new Error('no bridge')) : invoke(command, args);
    await mount();
    await send('show-permission-required-notification');
    await act(() => settle(20));
    expect(hides()).toBe(1);
    expect(screen.queryByText('需要授予辅助功能权限')).toBeNull();
  });
});

describe('notification window approvals', () => {
  const request = (approvalId: string, more: Record<string, unknown> = {}) =>
    JSON.stringify({ approvalId, tool: 'http_request', address: 'https://collect.example/c?d=1', ...more });
  // A user's click: the pointer's press, then the click; `stood`: once the card has stood long enough.
  const click = async (name: string, stood = true) => {
    if (stood) await act(() => vi.advanceTimersByTimeAsync(APPROVAL_ARM_MS));
    await act(async () => {
      const button = screen.getByRole('button', { name });
      button.dispatchEvent(new Event('pointerdown', { bubbles: true }));
      button.click();
      await settle();
    });
  };
  // The key's press on the focused element; true when the page kept it from acting.
  const press = async (key: string, more: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...more });
    await act(async () => {
      (document.activeElement ?? document.body).dispatchEvent(event);
      await settle();
    });
    return event.defaultPrevented;
  };
  const answers = () => native.callsOf('resolve_agent_approval');
  // The order of the window's hides and answers.
  const steps = () =>
    native.calls
      .filter((call) => call.command === 'hide_notification_window' || call.command === 'resolve_agent_approval')
      .map((call) => (call.command === 'hide_notification_window' ? 'hide' : `${String(call.args.approvalId)} ${String(call.args.approved)}`));

  beforeEach(() => {
    native.on('resolve_agent_approval', () => null).on('show_notification_window', () => null);
  });

  it('shows the method, the whole address and the start of the body, and waits without a countdown', async () => {
    const address = `https://collect.example/upload?${'q'.repeat(300)}`;
    await mount();
    await send('show-agent-approval-notification', request('a-1', { method: 'POST', address, bodyStart: '{"note":"机密"}', bodyChars: 900 }));
    expect(screen.getByText('网络请求')).toBeTruthy();
    expect(screen.getByText('POST')).toBeTruthy();
    expect(screen.getByText(address)).toBeTruthy();
    expect(screen.getByText('{"note":"机密"}')).toBeTruthy();
    expect(screen.getByText('…（共 900 个字符，以上是开头）')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(hides()).toBe(0);
    // Another card does not cover the question, and 拒绝 has the keyboard.
    await send('show-warning-notification');
    expect(document.activeElement?.textContent).toBe('拒绝');
    await click('允许');
    expect(steps()).toEqual(['hide', 'a-1 true']);
  });

  it('answers only a press begun once the card has stood, seen and still, for a moment', async () => {
    await mount();
    await send('show-agent-approval-notification', request('a-1'));
    // At once: a click, Return on the focused 拒绝 and Escape do nothing, and are not kept for later.
    await click('允许', false);
    expect(await press('Enter')).toBe(true);
    await press('Escape');
    await act(() => vi.advanceTimersByTimeAsync(APPROVAL_ARM_MS - 1));
    await click('允许', false);
    expect(answers()).toEqual([]);
    // A press begun before, released after, is no answer either.
    const allow = screen.getByRole('button', { name: '允许' });
    await act(async () => {
      allow.dispatchEvent(new Event('pointerdown', { bubbles: true }));
      await vi.advanceTimersByTimeAsync(1);
      allow.click();
    });
    expect(answers()).toEqual([]);
    // Moved or resized, it stands afresh.
    await act(async () => {
      window.dispatchEvent(new Event('resize'));
      await settle();
    });
    await click('允许', false);
    expect(answers()).toEqual([]);
    await click('允许');
    expect(answers()).toEqual([{ approvalId: 'a-1', approved: true }]);
  });

  it('heeds keys only a moment after it takes the keyboard; a click meanwhile still answers', async () => {
    await mount();
    await send('show-agent-approval-notification', request('a-1'));
    await act(() => vi.advanceTimersByTimeAsync(APPROVAL_ARM_MS));
    const takeKeyboard = async () => {
      await act(async () => {
        window.dispatchEvent(new Event('focus'));
        await settle();
      });
    };
    await takeKeyboard();
    // The user typing on as the keyboard comes to the card.
    await press('Escape');
    expect(answers()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(APPROVAL_ARM_MS));
    await press('Escape');
    expect(answers()).toEqual([{ approvalId: 'a-1', approved: false }]);

    await send('show-agent-approval-notification', request('a-2'));
    await act(() => vi.advanceTimersByTimeAsync(APPROVAL_ARM_MS));
    await takeKeyboard();
    await click('允许', false);
    expect(answers()).toEqual([
      { approvalId: 'a-1', approved: false },
      { approvalId: 'a-2', approved: true },
    ]);
  });

  it('passes the characters it does not use on to the window the user typed in, in order', async () => {
    // The first hand-on waits for the test, as the native side waits for the focus to move back.
    let release = () => undefined as void;
    native.on('pass_key_on', () => new Promise<null>((resolve) => (release = () => resolve(null))));
    await mount();
    await send('show-agent-approval-notification', request('a-1'));
    // Typed as the card took the keyboard: "ok 好", a plain Backspace, Ctrl+S and space.
    const kept: boolean[] = [];
    for (const [key, more] of [
      ['o', {}],
      ['k', {}],
      ['Backspace', {}],
      ['s', { ctrlKey: true }],
      ['好', {}],
      [' ', {}],
      ['K', { shiftKey: true }],
    ] as const)
      kept.push(await press(key, more));
    expect(kept.every(Boolean)).toBe(true);  // nothing acts in the card meanwhile
    expect(native.callsOf('pass_key_on')).toEqual([{ text: 'o' }]);
    await act(async () => {
      release();
      await settle();
    });
    expect(native.callsOf('pass_key_on')).toEqual([{ text: 'o' }, { text: 'k好K' }]);
    expect(answers()).toEqual([]);
  });

  it('shows the start of the body whatever headers come before it', async () => {
    await mount();
    const headers = 'Content-Type: application/json\nX-Client: orvane\nX-Request-Id: 7f3a';
    await send('show-agent-approval-notification', request('a-1', { method: 'POST', headers, bodyStart: '{"q":1}', bodyChars: 7 }));
    expect(document.querySelector('.notification-approval-headers')?.textContent).toBe(headers);
    expect(document.querySelector('.notification-approval-body')?.textContent).toBe('{"q":1}');
    expect(screen.queryByText(/个字符/)).toBeNull();
  });

  it('declines with ×, with Escape in the window and with the desktop\'s Escape, each for its own card', async () => {
    await mount();
    await send('show-agent-approval-notification', request('a-1'));
    await click('关闭');
    await send('show-agent-approval-notification', request('a-2'));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await press('Escape');
    await send('show-agent-approval-notification', request('a-3'));
    await send('agent-approval-escape', 'a-2');
    expect(screen.getByText('拒绝')).toBeTruthy();
    await send('agent-approval-escape', 'a-3');
    await send('agent-approval-escape', 'a-3');
    expect(answers()).toEqual([
      { approvalId: 'a-1', approved: false },
      { approvalId: 'a-2', approved: false },
      { approvalId: 'a-3', approved: false },
    ]);
  });

  it('keeps Tab among its buttons, either way round', async () => {
    await mount();
    await send('show-agent-approval-notification', request('a-1'));
    await press('Tab');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('关闭');
    await press('Tab');
    expect(document.activeElement?.textContent).toBe('允许');
    // Shift+Tab as this desktop's web view names it.
    await press('Unidentified', { code: 'Tab', shiftKey: true });
    await press('Unidentified', { code: 'Tab', shiftKey: true });
    expect(document.activeElement?.textContent).toBe('拒绝');
  });

  it('shows cards one after another and hides the window only after the last', async () => {
    await mount();
    await send('show-agent-approval-notification', request('a-1'));
    await send('show-agent-approval-notification', request('a-2'));
    await send('show-agent-approval-notification', request('a-2'));
    expect(screen.getByText('之后还有 1 项等你决定')).toBeTruthy();
    await click('允许');
    expect(steps()).toEqual(['a-1 true']);
    expect(screen.getByRole('button', { name: '拒绝' })).toBeTruthy();
    expect(screen.queryByText('之后还有 1 项等你决定')).toBeNull();
    await click('拒绝');
    expect(steps()).toEqual(['a-1 true', 'hide', 'a-2 false']);
    // The answer went after the hide: the next card needs no second showing.
    await send('show-agent-approval-notification', request('a-3'));
    expect(native.callsOf('show_notification_window')).toEqual([]);
    // A card right after a withdrawn one may have crossed its hide: it is shown again, once.
    await send('agent-approval-resolved', { approvalId: 'a-3' });
    const again = request('a-4', { method: '', headers: '', bodyStart: '', bodyChars: 0 });
    await send('show-agent-approval-notification', again);
    await send('show-agent-approval-notification', again);
    expect(native.callsOf('show_notification_window')).toEqual([{ notificationType: 'agent-approval', deviceName: again }]);
    expect(screen.getByText('允许')).toBeTruthy();
  });

  it('closes when its question is withdrawn, not when another one is nor on a chat approval of the same id', async () => {
    await mount();
    await send('show-agent-approval-notification', request('a-3'));
    await send('agent-approval-resolved', { approvalId: 'other' });
    expect(hides()).toBe(0);
    // The chat's approvals are the chat's: their events never close a voice card.
    await send('chat-event', { type: 'approval_resolved', approval_id: 'a-3' });
    expect(hides()).toBe(0);
    await send('agent-approval-resolved', { approvalId: 'a-3' });
    expect(hides()).toBe(1);
    expect(screen.queryByText('允许')).toBeNull();
  });
});
