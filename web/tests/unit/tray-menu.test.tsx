import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TrayMenuWindow } from '../../src/windows/tray-menu/TrayMenuWindow';
import { FakeNative, settle } from './fake-transport';

let native: FakeNative;

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  native = new FakeNative('tray-menu').on('plugin:window|hide', () => null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('tray menu', () => {
  it('draws its panel afresh each time it gains focus, so its entrance plays at every opening', async () => {
    render(<TrayMenuWindow />);
    await act(() => settle());
    const first = document.querySelector('.tray-menu');
    await act(async () => {
      native.send('orvane://focus');
      await settle();
    });
    expect(document.querySelector('.tray-menu')).not.toBe(first);
  });

  it('hides on losing focus, and a failed show of the main window keeps the menu without an unhandled failure', async () => {
    native.on('show_main_window', () => {
      throw 'main window gone';
    });
    render(<TrayMenuWindow />);
    await act(() => settle());
    await act(async () => {
      (document.querySelector('.tray-menu-item') as HTMLButtonElement).click();
      await settle();
    });
    expect(native.callsOf('plugin:window|hide')).toHaveLength(0);
    expect(console.error).toHaveBeenCalledWith('[TrayMenu] Failed to show the main window:', 'main window gone');
    await act(async () => {
      native.send('orvane://blur');
      await settle();
    });
    expect(native.callsOf('plugin:window|hide')).toHaveLength(1);
  });
});
