import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deriveHotkeyState, type HotkeyConfig } from '../../src/hotkey/derive';
import { HotkeyProvider, useHotkey } from '../../src/hotkey/HotkeyContext';
import { hotkeyDisplayKeys, keyDisplayName } from '../../src/hotkey/key-names';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative } from './fake-transport';

describe('hotkey derivation', () => {
  it.each([
    ['nothing set', {}, 'VoiceInput', 'VoiceAssistant'],
    ['short-press recording', { unified_hotkey_mode: 'ShortPressRecord' }, 'VoiceInput', 'VoiceAssistant'],
    ['any other mode', { unified_hotkey_mode: 'LongPressRecord' }, 'VoiceAssistant', 'VoiceInput'],
    ['explicit actions win', { unified_hotkey_mode: 'LongPressRecord', short_press_action: 'None', long_press_action: 'VoiceAssistant' },
      'None', 'VoiceAssistant'],
    ['empty actions fall back', { short_press_action: '', long_press_action: null }, 'VoiceInput', 'VoiceAssistant'],
  ])('%s', (_case, config, shortPress, longPress) => {
    const state = deriveHotkeyState(config as HotkeyConfig);
    expect([state.shortPressAction, state.longPressAction]).toEqual([shortPress, longPress]);
  });

  it('reads hotkeys and the mouse switch, with none and false when absent', () => {
    expect(deriveHotkeyState({})).toMatchObject({ unifiedHotkey: null, freemodeHotkey: null, enableMouseTrigger: false });
    const hotkey = { keys: ['RAlt'] };
    expect(deriveHotkeyState({ unified_hotkey: hotkey, enable_mouse_trigger: true })).toMatchObject({
      unifiedHotkey: hotkey,
      enableMouseTrigger: true,
    });
  });
});

describe('key display names', () => {
  it.each([
    ['LCtrl', '左 Ctrl'],
    ['RAlt', '右 Alt'],
    ['LWin', '左 Win'],
    ['RCmd', '右 Command'],
    ['Space', 'Space'],
    ['toString', 'toString'],
  ])('%s shows as %s', (key, name) => expect(keyDisplayName(key)).toBe(name));

  it.each([
    ['no hotkey', null, ['Ctrl', 'Win']],
    ['an empty key list', { keys: [] }, ['Ctrl', 'Win']],
    ['repeated keys once', { keys: ['LCtrl', 'LCtrl', 'Space'] }, ['左 Ctrl', 'Space']],
  ])('%s', (_case, hotkey, keys) => expect(hotkeyDisplayKeys(hotkey)).toEqual(keys));
});

describe('HotkeyProvider', () => {
  afterEach(() => vi.restoreAllMocks());

  function renderProvider(config: AppConfig) {
    const setConfig = vi.fn();
    const hook = renderHook(() => useHotkey(), {
      wrapper: ({ children }) => (
        <HotkeyProvider config={config} setConfig={setConfig}>
          {children}
        </HotkeyProvider>
      ),
    });
    return { hook, setConfig };
  }

  it('useHotkey outside the provider throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Consumer() {
      useHotkey();
      return null;
    }
    expect(() => render(<Consumer />)).toThrow('useHotkey must be used within a HotkeyProvider');
  });

  it('turning the mouse trigger off sends no buttons and changes nothing when the command fails', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const native = new FakeNative().on('update_mouse_config', () => {
      throw 'mouse hook unavailable';
    });
    const { hook, setConfig } = renderProvider({ enable_mouse_trigger: true });
    await act(async () => {
      await expect(hook.result.current.updateMouseTrigger(false)).rejects.toBe('mouse hook unavailable');
    });
    expect(native.callsOf('update_mouse_config')).toEqual([
      { enabled: false, config: { recording_button: null, freemode_button: null } },
    ]);
    expect(hook.result.current.enableMouseTrigger).toBe(true);
    expect(setConfig).not.toHaveBeenCalled();
  });

  it('turning it on stores the middle button in the configuration held in memory', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    new FakeNative().on('update_mouse_config', () => null);
    const { hook, setConfig } = renderProvider({});
    await act(() => hook.result.current.updateMouseTrigger(true));
    expect(hook.result.current.enableMouseTrigger).toBe(true);
    const update = setConfig.mock.calls[0]?.[0] as (previous: AppConfig) => AppConfig;
    expect(update({ theme: 'dark' })).toEqual({
      theme: 'dark',
      enable_mouse_trigger: true,
      mouse_trigger: { recording_button: 'middle', freemode_button: 'middle' },
    });
  });
});
