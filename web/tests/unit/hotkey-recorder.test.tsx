import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HotkeyRecorder } from '../../src/hotkey/HotkeyRecorder';
import { isReservedCombination } from '../../src/hotkey/key-capture';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;
beforeEach(() => {
  vi.useFakeTimers();
  native = new FakeNative('main').on('start_hotkey_recording', () => null).on('stop_hotkey_recording', () => null);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function mountRecorder() {
  const onChange = vi.fn();
  const onCaptureEnd = vi.fn();
  render(<HotkeyRecorder value={['RAlt']} onChange={onChange} onCaptureEnd={onCaptureEnd} />);
  fireEvent.click(screen.getByRole('button', { name: '点击录制快捷键...' }));
  act(() => {
    vi.advanceTimersByTime(0);
  });
  return { onChange, onCaptureEnd };
}

// Presses the codes in order, then releases `release` (the first of them when not given).
function type(codes: string[], release = codes[0] as string) {
  for (const code of codes) fireEvent.keyDown(window, { code });
  fireEvent.keyUp(window, { code: release });
}

describe('hotkey capture', () => {
  it.each([
    ['Ctrl then C, C released', ['ControlLeft', 'KeyC'], 'KeyC', 'Ctrl+C 是 Windows 系统保留快捷键，无法使用'],
    ['left Ctrl alone', ['ControlLeft'], undefined, '左 Ctrl 是 Windows 系统保留快捷键，无法使用'],
    ['both Shift keys', ['ShiftLeft', 'ShiftRight'], undefined, '不能同时使用左右两侧的同一个修饰键'],
    ['A + B', ['KeyA', 'KeyB'], undefined, '快捷键必须包含至少一个修饰键（Ctrl/Shift/Alt/Win）或非字母数字键（如功能键、符号键等）'],
    ['four keys held', ['ControlRight', 'AltRight', 'ShiftRight', 'KeyK'], undefined, '快捷键最多支持 3 个键'],
    ['a keypad digit alone', ['Numpad1'], undefined, '请至少按下一个键'],
    ['Win + E', ['MetaLeft', 'KeyE'], 'KeyE', 'Win+E 是 Windows 系统保留快捷键，无法使用'],
  ])('%s is refused', (_case, codes, release, message) => {
    const { onChange, onCaptureEnd } = mountRecorder();
    act(() => type(codes, release));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(onChange).not.toHaveBeenCalled();
    expect(onCaptureEnd).toHaveBeenCalledOnce();
  });

  it.each([
    ['right Alt alone', ['AltRight'], ['RAlt']],
    ['right Ctrl alone', ['ControlRight'], ['RCtrl']],
    ['F8', ['F8'], ['F8']],
    ['Space', ['Space'], ['Space']],
    ['a keypad digit beside Ctrl', ['ControlRight', 'Numpad1', 'Digit1'], ['RCtrl', 'Num1']],
    ['an auto-repeated key', ['ShiftLeft', 'ShiftLeft', 'Backquote'], ['LShift', 'Backtick']],
  ])('%s is accepted in the order pressed', (_case, codes, keys) => {
    const { onChange } = mountRecorder();
    act(() => type(codes));
    expect(onChange).toHaveBeenCalledWith(keys);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('ends at the first release: Ctrl and Alt held, Alt released, then K', () => {
    const { onChange } = mountRecorder();
    act(() => {
      type(['ControlLeft', 'AltLeft'], 'AltLeft');
      fireEvent.keyDown(window, { code: 'KeyK' });
    });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(['LCtrl', 'LAlt']);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { code: 'Escape' })],
    ['another window taking the focus', () => fireEvent.blur(window)],
    ['a mouse press', () => fireEvent.mouseDown(document.body)],
  ])('%s cancels and turns the native triggers back on', async (_case, cancel) => {
    const { onChange, onCaptureEnd } = mountRecorder();
    act(() => {
      fireEvent.keyDown(window, { code: 'AltRight' });
    });
    expect(screen.getByRole('button', { name: '正在录制快捷键' }).textContent).toContain('右 Alt');
    act(() => {
      cancel();
    });
    await act(() => settle());
    expect(onChange).not.toHaveBeenCalled();
    expect(onCaptureEnd).toHaveBeenCalledOnce();
    expect(native.calls.map((call) => call.command)).toEqual(['start_hotkey_recording', 'stop_hotkey_recording']);
    expect(screen.getByRole('button', { name: '点击录制快捷键...' }).textContent).toContain('右 Alt');
  });

  it('keeps capturing when the native side cannot switch its triggers, and switches them back when removed', async () => {
    native.on('start_hotkey_recording', () => {
      throw 'no hook';
    });
    const { onChange } = mountRecorder();
    act(() => type(['F8']));
    expect(onChange).toHaveBeenCalledWith(['F8']);
    fireEvent.click(screen.getByRole('button', { name: '点击录制快捷键...' }));
    cleanup();
    await act(() => settle());
    expect(native.callsOf('stop_hotkey_recording')).toHaveLength(2);
  });
});

describe('reserved combinations', () => {
  it.each([
    [['LCtrl', 'Minus'], true],
    [['RCtrl', 'Equal'], true],
    [['LAlt', 'LeftArrow'], true],
    [['RWin', 'UpArrow'], true],
    [['LCtrl', 'LShift', 'T'], true],
    [['LCtrl', 'RAlt', 'Delete'], true],
    [['F5'], true],
    [['PrintScreen'], true],
    [['LCtrl', 'LShift', 'C'], false],
    [['LCtrl', 'Num0'], false],
    [['F8'], false],
    [['RAlt'], false],
  ])('%j reserved: %s', (keys, reserved) => expect(isReservedCombination(keys)).toBe(reserved));
});
