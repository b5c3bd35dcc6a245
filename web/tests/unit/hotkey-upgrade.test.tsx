import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HotkeyProvider } from '../../src/hotkey/HotkeyContext';
import { HotkeyUpgradeModal } from '../../src/hotkey/upgrade/HotkeyUpgradeModal';
import { unifiedCombo, upgradeCombos, upgradedConfig, type ActionChoice } from '../../src/hotkey/upgrade/upgrade-plan';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative, settle } from './fake-transport';

const hold = { keys: ['LCtrl', 'LWin'], block_keys: true };
const toggle = { keys: ['F8'], block_keys: false };

describe('upgrade plan', () => {
  it.each([
    ['both legacy hotkeys, toggle habit', { recording_hotkey: hold, freemode_hotkey: toggle }, 'toggle', toggle],
    ['both legacy hotkeys, hold habit', { recording_hotkey: hold, freemode_hotkey: toggle }, 'hold', hold],
    ['only a hold hotkey', { recording_hotkey: hold }, null, hold],
    ['nothing usable', { recording_hotkey: { keys: [] }, unified_hotkey: { keys: [] } }, null, { keys: ['RAlt'], block_keys: true }],
    ['a unified hotkey without its mode', { unified_hotkey: { keys: ['RCtrl'] } }, null, { keys: ['RCtrl'] }],
  ] as const)('%s', (_case, config, habit, expected) => {
    expect(unifiedCombo(upgradeCombos(config as AppConfig), habit, null)).toEqual(expected);
  });

  it('prefers recorded keys, blocked', () => {
    expect(unifiedCombo(upgradeCombos({ recording_hotkey: hold } as AppConfig), 'hold', ['RCtrl'])).toEqual({ keys: ['RCtrl'], block_keys: true });
  });

  it.each([
    ['voice_input', 'assistant', 'ShortPressRecord'],
    ['assistant', 'voice_input', 'LongPressRecord'],
    ['none', 'voice_input', 'LongPressRecord'],
    ['none', 'none', 'ShortPressRecord'],
    ['assistant', 'none', 'ShortPressRecord'],
  ] as const)('short %s, long %s: mode %s', (shortPress: ActionChoice, longPress: ActionChoice, mode) => {
    expect(upgradedConfig({}, toggle, shortPress, longPress).unified_hotkey_mode).toBe(mode);
  });
});

describe('upgrade wizard', () => {
  let native: FakeNative;
  let stored: AppConfig;
  beforeEach(() => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    native = new FakeNative('main')
      .on('save_config', ({ config }) => {
        stored = config as AppConfig;
        return null;
      })
      .on('get_config', () => stored);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  function open(config: AppConfig) {
    stored = config;
    const onUpgrade = vi.fn();
    const onClose = vi.fn();
    render(
      <HotkeyProvider config={config} setConfig={() => undefined}>
        <HotkeyUpgradeModal open onClose={onClose} config={config} onUpgrade={onUpgrade} />
      </HotkeyProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: '开始配置' }));
    return { onUpgrade, onClose };
  }

  it('moves a user of only the hold hotkey to a long press that dictates', async () => {
    const { onUpgrade, onClose } = open({ recording_hotkey: hold });
    expect(screen.getAllByRole('button', { name: '设为直接说' })).toHaveLength(1);
    expect(screen.getByText('原 按着说')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '设为直接说' }));
    expect(screen.getAllByRole('button', { expanded: false }).map((button) => button.textContent)).toEqual(['zov', '直接说']);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '完成' }));
      await settle(10);
    });
    expect(native.callsOf('save_config')).toEqual([
      {
        config: {
          recording_hotkey: hold,
          unified_hotkey: hold,
          unified_hotkey_mode: 'LongPressRecord',
          short_press_action: 'VoiceAssistant',
          long_press_action: 'VoiceInput',
        },
        source: 'hotkey_upgrade_modal.complete',
      },
    ]);
    expect(onUpgrade).toHaveBeenCalledWith(stored);
    expect(onClose).toHaveBeenCalled();
  });

  it('offers right Alt to a user without any hotkey, and stays on a read-back that differs', async () => {
    const { onUpgrade } = open({});
    expect(screen.getByText('右 Alt')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '设为直接说' }));
    native.on('get_config', () => ({ ...stored, unified_hotkey: { keys: ['RAlt'], block_keys: false } }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '完成' }));
      await settle(10);
    });
    expect(native.callsOf('save_config')[0]).toMatchObject({ config: { unified_hotkey: { keys: ['RAlt'], block_keys: true } } });
    expect(screen.getByRole('alert').textContent).toBe('快捷键配置保存失败，请重试。');
    expect(onUpgrade).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: '完成' })).toHaveProperty('disabled', false);
  });
});
