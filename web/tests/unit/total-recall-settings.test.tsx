import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppCatalogEntry } from '../../src/bridge/native.generated';
import { iconSources, pickerRows } from '../../src/pages/home/total-recall/app-catalog';
import { normalizeCustomApps, normalizeEnabledApps, workingCopy } from '../../src/pages/home/total-recall/recall-config';
import { TotalRecallCard } from '../../src/pages/home/total-recall/TotalRecallCard';
import { rememberReadConfig } from '../../src/shell/config-save';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative, settle } from './fake-transport';

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const entry = (id: string, extra: Partial<AppCatalogEntry> = {}): AppCatalogEntry => ({ id, label: id, ...extra });

describe('Total Recall settings rules', () => {
  it.each([
    ['not a list', 'wechat', ['wechat']],
    ['absent', undefined, ['wechat']],
    ['blanks, other types and repeats dropped in order', ['feishu', '', 3, 'custom:a', 'feishu', null], ['feishu', 'custom:a']],
    ['an empty list stays empty', [], []],
  ])('the enabled list: %s', (_, value, expected) => {
    expect(normalizeEnabledApps(value)).toEqual(expected);
  });

  it('the custom list keeps entries with a non-blank id and label, the first of each id', () => {
    expect(normalizeCustomApps('x')).toEqual([]);
    const apps = [
      { id: 'a', label: 'A' },
      { id: ' ', label: 'blank id' },
      { id: 'b', label: '  ' },
      { id: 'a', label: 'second A' },
      { id: 7, label: 'number' },
      null,
      { id: 'c', label: 'C', bundle_id: 'org.c' },
    ];
    expect(normalizeCustomApps(apps)).toEqual([{ id: 'a', label: 'A' }, { id: 'c', label: 'C', bundle_id: 'org.c' }]);
  });

  it('opens a working copy with the scope, the default enabled list, and the custom list only when configured', () => {
    expect(workingCopy({})).toEqual({ capture_scope: 'wechat', enabled_apps: ['wechat'] });
    const config: AppConfig = { ai: { memory_learning: { capture_scope: 'all', enabled_apps: ['wecom', 'wecom'], custom_apps: [] } } };
    expect(workingCopy(config)).toEqual({ capture_scope: 'wechat', enabled_apps: ['wecom'], custom_apps: [] });
  });

  it.each([
    ['listed sources win, blanks and repeats removed', entry('a', { platform: 'windows', icon_sources: [' ', '/i.png', '/i.png'], executable_path: 'C:\\a.exe' }), ['/i.png']],
    [
      'windows: the shell folder of the model id, then the shortcut, icon and program',
      entry('a', { platform: 'windows', icon_sources: [''], app_user_model_id: 'Co.App', shortcut_path: 'C:\\a.lnk', icon_source: 'C:\\a.ico', executable_path: 'C:\\a.exe' }),
      ['shell:AppsFolder\\Co.App', 'C:\\a.lnk', 'C:\\a.ico', 'C:\\a.exe'],
    ],
    [
      'linux: the bundle, icon, program and shortcut, without the model id',
      entry('a', { platform: 'linux', app_user_model_id: 'x', bundle_path: '/usr/share/applications/a.desktop', icon_source: 'a-icon', executable_path: '/usr/bin/a', shortcut_path: '/usr/bin/a' }),
      ['/usr/share/applications/a.desktop', 'a-icon', '/usr/bin/a'],
    ],
  ])('icon sources: %s', (_, app, expected) => {
    expect(iconSources(app)).toEqual(expected);
  });

  it('the picker lists applications not added yet that match the search in any named field, at most 80', () => {
    const apps = [
      entry('feishu', { label: 'Lark', bundle_id: 'com.bytedance.Feishu' }),
      entry('term', { label: 'Terminal', executable_basename: 'gnome-terminal' }),
      entry('added', { label: 'Feishu helper' }),
      ...Array.from({ length: 100 }, (_, index) => entry(`app${index}`)),
    ];
    expect(pickerRows(apps, [{ id: 'added', label: 'x' }], '  FEISHU ').map((app) => app.id)).toEqual(['feishu']);
    expect(pickerRows(apps, [], 'Gnome').map((app) => app.id)).toEqual(['term']);
    expect(pickerRows(apps, [], '')).toHaveLength(80);
  });
});

// The card over a shell that keeps the configuration it is given.
function mountCard(initial: AppConfig, onSave: (config?: AppConfig) => Promise<void> = async () => undefined) {
  const shown: { config: AppConfig } = { config: initial };
  function Shell() {
    const [config, setConfig] = useState(initial);
    shown.config = config;
    return <TotalRecallCard config={config} setConfig={setConfig} onSave={onSave} />;
  }
  render(<Shell />);
  return shown;
}

const recall = (config: AppConfig) => config.ai?.memory_learning;
const toggleSwitch = () => fireEvent.click(screen.getByRole('switch'));

describe('Total Recall card', () => {
  it('asks once before the first start; after confirming, switches save directly', async () => {
    const onSave = vi.fn(async (_config?: AppConfig) => undefined);
    const shown = mountCard({}, onSave);
    screen.getByText('已暂停记录，开启后将记录截图');
    toggleSwitch();
    screen.getByText('屏幕录制');
    screen.getByText('✓ 已允许');
    fireEvent.click(screen.getByRole('button', { name: '暂不开启' }));
    expect(onSave).not.toHaveBeenCalled();
    toggleSwitch();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '确认开启' })));
    expect(recall(shown.config)).toEqual({ total_recall_enabled: true, total_recall_confirmed: true, capture_scope: 'wechat' });
    screen.getByText('正在记录沟通截图');
    await act(async () => toggleSwitch());
    await act(async () => toggleSwitch());
    expect(screen.queryByText('开启全面回忆', { selector: 'h2' })).toBeNull();
    expect(onSave.mock.calls.map(([config]) => recall(config ?? {})?.total_recall_enabled)).toEqual([true, false, true]);
  });

  it('is hidden when the home page entry is switched off', () => {
    mountCard({ ai: { memory_learning: { recall_homepage_visible: false } } });
    expect(screen.queryByRole('switch')).toBeNull();
  });

  it('a refused save shows the failure and puts the stored section back', async () => {
    const stored: AppConfig = { ai: { memory_learning: { total_recall_enabled: true, total_recall_confirmed: true } } };
    rememberReadConfig(stored);
    const shown = mountCard(stored, async () => {
      throw 'Permission denied';
    });
    await act(async () => {
      toggleSwitch();
      await settle(5);
    });
    screen.getByText('保存失败');
    expect(screen.getByRole('switch').getAttribute('aria-checked')).toBe('true');
    expect(recall(shown.config)?.total_recall_enabled).toBe(true);
  });
});

describe('Total Recall settings dialog', () => {
  const apps = [
    entry('org.gnome.Terminal', { label: 'Terminal', icon_sources: ['/icons/terminal.png'] }),
    entry('org.kde.kate', { label: 'kate', executable_basename: 'kate', icon_sources: ['/icons/kate.png'] }),
    entry('firefox', { label: 'Firefox' }),
  ];

  it('toggles pills, adds from the picker with icons fetched one at a time, removes a custom application with its key', async () => {
    let fetching = 0;
    let most = 0;
    const native = new FakeNative('main')
      .on('list_total_recall_installed_apps', () => apps)
      .on('get_total_recall_app_icon_data_url_from_sources', async ({ iconSources: sources }) => {
        most = Math.max(most, ++fetching);
        await settle(2);
        fetching--;
        return (sources as string[])[0] === '/icons/kate.png' ? 'data:image/png;base64,S0FURQ==' : null;
      });
    const onSave = vi.fn(async (_config?: AppConfig) => undefined);
    const config: AppConfig = { ai: { memory_learning: { custom_apps: [{ id: 'old', label: 'Old app' }], enabled_apps: ['wechat', 'custom:old'] } } };
    const shown = mountCard(config, onSave);
    fireEvent.click(screen.getByRole('button', { name: '设置' }));
    const dialog = within(document.querySelector('.recall-settings-dialog') as HTMLElement);
    fireEvent.click(dialog.getByRole('button', { name: '飞书' }));
    fireEvent.click(dialog.getByRole('button', { name: '微信' }));
    fireEvent.click(dialog.getByRole('button', { name: '移除Old app' }));

    fireEvent.click(dialog.getByRole('button', { name: '+ 添加应用' }));
    screen.getByText('正在读取应用');
    // The kept icon replaces the letter; an empty answer keeps the letter.
    await waitFor(() => expect(document.querySelector('[data-app-id="org.kde.kate"] img')).not.toBeNull(), { timeout: 5_000 });
    const picker = within(document.querySelector('.recall-picker') as HTMLElement);
    expect(picker.getAllByRole('button', { pressed: false }).map((row) => row.getAttribute('data-app-id'))).toEqual(apps.map((app) => app.id));
    expect(most).toBe(1);
    expect(document.querySelector('[data-app-id="org.kde.kate"] img')?.getAttribute('src')).toBe('data:image/png;base64,S0FURQ==');
    expect(document.querySelector('[data-app-id="org.gnome.Terminal"] .letter')?.textContent).toBe('T');
    fireEvent.change(picker.getByRole('searchbox'), { target: { value: 'KAT' } });
    fireEvent.click(picker.getByText('kate', { selector: '.recall-picker-row-label' }));
    fireEvent.change(picker.getByRole('searchbox'), { target: { value: '' } });
    fireEvent.click(picker.getByText('Firefox'));
    fireEvent.click(picker.getByRole('button', { name: '添加 2 个应用' }));
    expect(document.querySelector('.recall-picker')).toBeNull();
    dialog.getByRole('button', { name: '移除kate' });

    await act(async () => fireEvent.click(dialog.getByRole('button', { name: '保存设置' })));
    expect(recall(shown.config)).toEqual({
      capture_scope: 'wechat',
      enabled_apps: ['feishu', 'custom:org.kde.kate', 'custom:firefox'],
      custom_apps: [
        { id: 'org.kde.kate', label: 'kate', executable_basename: 'kate' },
        { id: 'firefox', label: 'Firefox' },
      ],
    });
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(native.callsOf('list_total_recall_installed_apps')).toHaveLength(1);
  });

  it('says when the applications cannot be read, and retries', async () => {
    let failing = true;
    new FakeNative('main').on('list_total_recall_installed_apps', () => {
      if (failing) throw 'no desktop';
      return [];
    });
    mountCard({});
    fireEvent.click(screen.getByRole('button', { name: '设置' }));
    fireEvent.click(screen.getByRole('button', { name: '+ 添加应用' }));
    await waitFor(() => screen.getByText('暂时无法读取已安装应用'), { timeout: 5_000 });
    failing = false;
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await waitFor(() => screen.getByText('没有找到可添加的应用'));
  });

  it('cancel drops the working copy', () => {
    const onSave = vi.fn(async (_config?: AppConfig) => undefined);
    mountCard({}, onSave);
    fireEvent.click(screen.getByRole('button', { name: '设置' }));
    fireEvent.click(screen.getByRole('button', { name: '钉钉' }));
    fireEvent.click(screen.getByRole('button', { name: '取消' }));
    fireEvent.click(screen.getByRole('button', { name: '设置' }));
    expect(screen.getByRole('button', { name: '钉钉' }).getAttribute('aria-pressed')).toBe('false');
    expect(onSave).not.toHaveBeenCalled();
  });
});
