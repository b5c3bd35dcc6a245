import { cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HotkeyHint, type HotkeyHintProps } from '../../src/hotkey/HotkeyHint';
import { HotkeyProvider } from '../../src/hotkey/HotkeyContext';
import type { AppConfig } from '../../src/shell/config';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function hint(config: AppConfig, props: HotkeyHintProps = {}) {
  return render(
    <HotkeyProvider config={config} setConfig={() => undefined}>
      <HotkeyHint {...props} />
    </HotkeyProvider>,
  ).container;
}

describe('HotkeyHint', () => {
  it.each([
    ['the unified hotkey, keys joined', { unified_hotkey: { keys: ['LCtrl', 'LWin'] } }, '在任何应用按左 Ctrl + 左 Win唤起：短按直接说，长按zov'],
    ['an empty unified hotkey shows the default keys', { unified_hotkey: { keys: [] } }, '在任何应用按Ctrl + Win唤起：短按直接说，长按zov'],
    ['the free-mode hotkey when there is no unified one', { freemode_hotkey: { keys: ['F8'] }, unified_hotkey_mode: 'LongPressRecord' as const },
      '在任何应用按F8唤起：短按zov，长按直接说'],
    ['no hotkey at all', {}, '在任何应用按未设置'],
  ])('full: %s', (_case, config, text) => {
    expect(hint(config).textContent).toBe(text);
  });

  it('compact, for empty lists: no data, then the keys or "not set"', () => {
    expect(hint({ unified_hotkey: { keys: ['RAlt'] } }, { variant: 'compact' }).textContent).toBe(
      '暂无数据在任何应用按 右 Alt 唤起：短按直接说，长按zov',
    );
    expect(hint({}, { variant: 'compact' }).textContent).toBe('暂无数据未设置');
  });

  it('offers the demo link until it is dismissed, and the key button only with a settings callback', () => {
    const config = { unified_hotkey: { keys: ['RAlt'] } };
    const withGuide = hint(config, { onShowUsageGuide: () => undefined, onNavigateToSettings: () => undefined });
    expect(withGuide.textContent).toContain('查看演示');
    expect(withGuide.querySelector<HTMLButtonElement>('.hotkey-hint-keys')?.disabled).toBe(false);
    cleanup();
    const dismissed = hint(config, { onShowUsageGuide: () => undefined, demoHintDismissed: true });
    expect(dismissed.textContent).not.toContain('查看演示');
    expect(dismissed.querySelector<HTMLButtonElement>('.hotkey-hint-keys')?.disabled).toBe(true);
  });
});
