import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PageErrorBoundary } from '../../src/pages/PageErrorBoundary';
import { ConfiguredApp } from '../../src/shell/ConfiguredApp';
import { useSaveConfig } from '../../src/shell/use-save-config';
import { rememberReadConfig } from '../../src/shell/config-save';
import type { SidebarFavouritesProps } from '../../src/pages/page-props';
import { FakeNative, settle } from './fake-transport';

// The favourites are drawn by a later page; here they show what the shell hands them.
vi.mock('../../src/pages/registry', async (original) => ({
  ...(await original<typeof import('../../src/pages/registry')>()),
  SidebarFavourites: ({ activeView, activeItemId }: SidebarFavouritesProps) => (
    <div data-testid="favourites" data-view={activeView ?? ''} data-item={activeItemId ?? ''} />
  ),
}));

let native: FakeNative;

// jsdom lays nothing out and has no boxes for a range, which the composer's
// cursor asks for whenever the selection moves (here, as timers run on).
if (!('getClientRects' in Range.prototype)) {
  Object.assign(Range.prototype, {
    getClientRects: () => Object.assign([], { item: () => null }),
    getBoundingClientRect: () => new DOMRect(),
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  sessionStorage.removeItem('orvane-shown-page');
  localStorage.setItem('hasCompletedOnboarding', 'true');
  localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true');
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  native = new FakeNative('main')
    .on('list_audio_devices', () => [])
    .on('save_config', () => null)
    .on('set_window_chrome_dim', () => null)
    .on('plugin:window|is_maximized', () => false);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function mountFrame() {
  render(<ConfiguredApp initialConfig={{ config_version: 3, language: 'auto' }} />);
  await act(() => settle(10));
  // The pages that are script chunks of their own.
  await act(() => vi.dynamicImportSettled());
  screen.getByRole('button', { name: '首页' });
}

const settingsShown = () => !(document.querySelector('.settings-layer') as HTMLElement).hidden;

describe('settings layer', () => {
  it.each([
    ['the user menu', () => {
      fireEvent.click(screen.getByRole('button', { name: '用户中心' }));
      fireEvent.click(screen.getByRole('button', { name: '设置' }));
    }],
    ['Ctrl+","', () => fireEvent.keyDown(window, { key: ',', ctrlKey: true })],
    ['"navigate-to-page"', () => act(() => native.send('navigate-to-page', { page: 'settings', section: 'recording' }))],
  ])('opened from %s: its navigation works, and Escape goes back to the page shown before', async (_way, open) => {
    await mountFrame();
    fireEvent.click(screen.getByRole('button', { name: '模型' }));
    open();
    await act(() => settle());
    expect(settingsShown()).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '系统' }));
    expect(screen.getByRole('heading', { name: '系统' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(settingsShown()).toBe(false);
    expect(document.querySelector('.nav-entry.active')?.textContent).toBe('模型');
  });

  it('its back button leaves it, and the section chosen last is kept for the next visit', async () => {
    await mountFrame();
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    fireEvent.click(screen.getByRole('button', { name: '实验室' }));
    fireEvent.click(screen.getByRole('button', { name: '返回应用' }));
    expect(settingsShown()).toBe(false);
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    expect(document.querySelector('.settings-page')?.getAttribute('data-section')).toBe('lab');
  });

  it('an edit left within its half second of waiting is saved all the same, and the home page keeps it', async () => {
    await mountFrame();
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    fireEvent.click(screen.getByRole('button', { name: '实验室' }));
    fireEvent.click(screen.getByRole('switch', { name: '全面回忆' }));
    fireEvent.click(screen.getByRole('button', { name: '返回应用' }));
    expect(document.querySelector('.recall-card')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(500));
    const saves = native.callsOf('save_config') as { config: { ai?: { memory_learning?: { recall_homepage_visible?: boolean } } } }[];
    expect(saves.at(-1)?.config.ai?.memory_learning?.recall_homepage_visible).toBe(false);
    expect(document.querySelector('.recall-card')).toBeNull();
  });

  it('Escape does nothing while the settings layer is closed', async () => {
    await mountFrame();
    fireEvent.click(screen.getByRole('button', { name: '模型' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(document.querySelector('.nav-entry.active')?.textContent).toBe('模型');
  });
});

describe('help submenu', () => {
  it('opens on a click of its entry, not only on hover', async () => {
    await mountFrame();
    fireEvent.click(screen.getByRole('button', { name: '用户中心' }));
    const entry = screen.getByRole('button', { name: '帮助与反馈' });
    expect(entry.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(entry);
    expect(entry.getAttribute('aria-expanded')).toBe('true');
    expect(entry.closest('.user-menu-group')?.classList.contains('open')).toBe(true);
  });
});

describe('memory mirrors', () => {
  const favourites = () => screen.getByTestId('favourites').dataset;

  it('follow "orvane:memory-state" and clear when another page shows', async () => {
    await mountFrame();
    await act(async () => {
      native.send('navigate-to-page', 'dictionary');
      await settle();
    });
    const report = (detail: object) =>
      act(() => {
        window.dispatchEvent(new CustomEvent('orvane:memory-state', { detail }));
      });
    report({ view: 'notes', itemId: 'n-1' });
    expect(favourites()).toMatchObject({ view: 'notes', item: 'n-1' });
    // An empty view and a missing item id leave the mirrors as they are.
    report({ view: '' });
    expect(favourites()).toMatchObject({ view: 'notes', item: 'n-1' });
    report({ itemId: null });
    expect(favourites()).toMatchObject({ view: 'notes', item: '' });
    fireEvent.click(screen.getByRole('button', { name: '首页' }));
    expect(favourites()).toMatchObject({ view: '', item: '' });
  });
});

describe('saveConfig', () => {
  it('says so for 3 s only when it saved the configuration held in memory, and passes a failure on', async () => {
    const held = { config_version: 3 };
    rememberReadConfig(held);
    const { result } = renderHook(() => useSaveConfig(() => held));
    await act(() => result.current.saveConfig({ config_version: 3, theme: 'dark' }, 'theme.update'));
    expect(result.current.savedMessage).toBe('');
    await act(() => result.current.saveConfig());
    expect(native.callsOf('save_config')).toEqual([
      { config: { config_version: 3, theme: 'dark' }, source: 'theme.update', base: held },
      { config: held, source: 'frontend.save_config', base: { config_version: 3, theme: 'dark' } },
    ]);
    expect(result.current.savedMessage).toBe('配置保存成功！');
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(result.current.savedMessage).toBe('');

    native.on('save_config', () => {
      throw 'disk full';
    });
    await expect(act(() => result.current.saveConfig())).rejects.toBe('disk full');
    expect(result.current.savedMessage).toBe('');
  });
});

describe('page error boundary', () => {
  function Broken(): never {
    throw new Error('render failed');
  }

  it('shows a failing page in place with a retry and leaves its neighbours drawn', () => {
    render(
      <div>
        <PageErrorBoundary page="home">
          <Broken />
        </PageErrorBoundary>
        <PageErrorBoundary page="chat">
          <p>still here</p>
        </PageErrorBoundary>
      </div>,
    );
    expect(screen.getByRole('alert').textContent).toContain('页面出错了');
    expect(screen.getByText('still here')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    expect(screen.getByRole('alert')).toBeTruthy();
  });
});

describe("what's new", () => {
  it('shows its three features with icons; 查看演示 opens the usage guide above it, and Escape closes the innermost first', async () => {
    localStorage.removeItem('hasSeenWhatsNew_v0.7.0');
    native.on('get_config', () => ({ config_version: 3 }));
    await mountFrame();
    const dialog = document.querySelector('.whats-new-dialog') as HTMLElement;
    expect(dialog.querySelectorAll('li svg.whats-new-icon')).toHaveLength(3);
    fireEvent.click(screen.getByRole('button', { name: '查看演示' }));
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(document.querySelector('.whats-new-dialog')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(document.querySelector('.whats-new-dialog')).toBeNull();
    expect(localStorage.getItem('hasSeenWhatsNew_v0.7.0')).toBe('true');
  });
});

describe('update toast', () => {
  it("leads to the about section's dialog with the release's notes and date", async () => {
    native
      .on('check_for_update', () => ({ version: '0.7.9', date: '2026-12-01T08:00:00+08:00', body: '修复录音\n\n更快启动' }))
      .on('plugin:app|version', () => '0.7.8');
    await mountFrame();
    await act(() => vi.advanceTimersByTimeAsync(5_000));  // the start-up check
    await act(() => settle());
    fireEvent.click(screen.getByRole('button', { name: '前往更新' }));
    await act(() => settle());
    const dialog = screen.getByRole('dialog', { name: '发现新版本' });
    expect(dialog.querySelector('.update-version')?.textContent).toBe('v0.7.9');
    expect(dialog.textContent).toContain(new Date('2026-12-01T08:00:00+08:00').toLocaleDateString('zh-CN'));
    expect([...dialog.querySelectorAll('.update-notes p')].map((line) => line.textContent)).toEqual(['修复录音', '更快启动']);
  });
});

describe('the user menu\'s update check', () => {
  it.each([
    ['an installed build with no newer release', true, '已是最新版本', 1],
    ['a build that cannot replace itself', false, '此版本不支持应用内更新', 0],
  ])('%s says so for 3 s, then offers the check again', async (_build, inPlace, shown, checks) => {
    native.on('can_update_in_place', () => inPlace).on('check_for_update', () => null);
    await mountFrame();
    fireEvent.click(screen.getByRole('button', { name: '用户中心' }));
    fireEvent.click(screen.getByRole('button', { name: '检查更新' }));
    await act(() => settle());
    expect(screen.getByRole('button', { name: shown })).toBeTruthy();
    expect(native.callsOf('check_for_update')).toHaveLength(checks);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(screen.getByRole('button', { name: '检查更新' })).toBeTruthy();
  });
});
