import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { TitleBar } from '../../src/shell/TitleBar';
import { FakeNative, settle } from './fake-transport';
import { setVisibility } from './page-visibility';

afterEach(() => {
  cleanup();
  setVisibility('visible');
});

describe('title bar', () => {
  // The window hides under the pointer and hears no leave: shown again, the
  // × is plain until the pointer moves over it once more.
  it.each([
    ['close', '关闭', 'plugin:window|hide'],
    ['minimize', '最小化', 'plugin:window|minimize'],
  ])('shows %s plain after the window hid under the pointer', async (_name, label, command) => {
    const native = new FakeNative('main').on('plugin:window|is_maximized', () => false).on(command, () => null);
    render(<TitleBar />);
    await act(() => settle());
    const button = screen.getByRole('button', { name: label });
    fireEvent.pointerMove(button);
    expect(button.classList.contains('hovered')).toBe(true);
    fireEvent.click(button);
    await act(() => settle());
    expect(native.callsOf(command).length).toBe(1);
    act(() => setVisibility('hidden'));
    fireEvent.pointerMove(button);  // the pointer's last place, replayed to the hidden page
    act(() => setVisibility('visible'));
    expect(button.classList.contains('hovered')).toBe(false);
    fireEvent.pointerMove(button);
    expect(button.classList.contains('hovered')).toBe(true);
    fireEvent.pointerLeave(button);
    expect(button.classList.contains('hovered')).toBe(false);
  });
});
