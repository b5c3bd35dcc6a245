import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TranscriptionRecord } from '../../src/bridge/native.generated';
import { HotkeyProvider } from '../../src/hotkey/HotkeyContext';
import { HomePage } from '../../src/pages/home/HomePage';
import type { AppConfig } from '../../src/shell/config';
import { durationText, groupByDay, listedRecords, sortTimeline, timelineItems, timelineRows, usageStatistics } from '../../src/pages/home/timeline';
import { FakeNative, settle } from './fake-transport';

const NOW = new Date(2026, 11, 17, 15, 0);
const at = (year: number, month: number, day: number, hour = 10) => new Date(year, month - 1, day, hour).getTime() / 1000;

function record(id: string, timestamp: number, extra: Partial<TranscriptionRecord> = {}): TranscriptionRecord {
  return { id, text: `text ${id}`, timestamp, audio_file: '', duration_ms: 0, ...extra };
}

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  // jsdom lays nothing out: a tall scroll container and rows of some height put every row
  // of the windowed list in view.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('home-page') ? 100_000 : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('history-row') ? 60 : 0;
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('timeline', () => {
  it('groups by the full date: the same day of another year is a group of its own, labelled with its year', () => {
    const records = sortTimeline([
      record('a', at(2026, 12, 17)),
      record('b', at(2026, 12, 16)),
      record('c', at(2026, 3, 5)),
      record('d', at(2025, 3, 5)),
      record('e', at(2026, 3, 5, 8)),
    ]);
    expect(groupByDay(timelineItems(records, []), NOW).map((group) => [group.label, group.items.map((item) => item.id)])).toEqual([
      ['今天', ['a']],
      ['昨天', ['b']],
      ['3月5日', ['c', 'e']],
      ['2025年3月5日', ['d']],
    ]);
  });

  it('flattens the day groups into rows: each header before its records, the tools only on the first', () => {
    // A record whose id reads like a day's key still gets a key of its own.
    const records = sortTimeline([record('a', at(2026, 12, 17, 11)), record('2026-12-17', at(2026, 12, 17)), record('b', at(2026, 12, 16))]);
    const rows = timelineRows(groupByDay(timelineItems(records, []), NOW));
    expect(rows.map((row) => (row.kind === 'day' ? [row.label, row.first] : [row.kind === 'record' ? row.record.id : row.episode.id, row.position]))).toEqual([
      ['今天', true],
      ['a', 1],
      ['2026-12-17', 2],
      ['昨天', false],
      ['b', 3],
    ]);
    expect(new Set(rows.map((row) => row.key)).size).toBe(rows.length);
  });

  it('orders newest first and equal times by id; a dictation in progress is not listed', () => {
    const records = [record('b', 100), record('a', 100), record('c', 200), record('p', 300, { status: 'processing' })];
    const assistant = record('q', 300, { status: 'processing', record_type: 'voice_assistant' });
    expect(sortTimeline(listedRecords([...records, assistant])).map((r) => r.id)).toEqual(['q', 'c', 'a', 'b']);
  });

  it.each([
    [0, '0分'],
    [30_000, '1分'],
    [61 * 60_000, '1时 1分'],
  ])('%i ms shows %s', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });

  it('counts Latin words and CJK characters of finished dictations only', () => {
    const stats = usageStatistics([
      record('a', 1, { text: 'hello world 你好', duration_ms: 60_000 }),
      record('b', 2, { text: 'not counted', status: 'error', duration_ms: 60_000 }),
      record('c', 3, { text: 'assistant', record_type: 'voice_assistant', duration_ms: 60_000 }),
    ]);
    expect(stats).toEqual({ durationMs: 60_000, recordings: 1, units: 4, unitsPerMinute: 4 });
  });
});

const UNIFIED: AppConfig = { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } };

async function mountHome(config: AppConfig = UNIFIED) {
  render(
    <HotkeyProvider config={config} setConfig={() => undefined}>
      <HomePage config={config} setConfig={() => undefined} onSave={async () => undefined} onboardingCompleted onNavigateToSettings={() => undefined} onNavigateToLogin={() => undefined} />
    </HotkeyProvider>,
  );
  await act(() => settle(5));
}

const card = (id: string) => document.querySelector(`[data-record-id="${id}"]`) as HTMLElement;
const menuEntry = (id: string, name: string) => {
  fireEvent.click(within(card(id)).getByRole('button', { name: '更多' }));
  return within(card(id)).getByRole('menuitem', { name });
};

describe('home page history', () => {
  it('shows the first 50 of the loaded records, and events add and replace records', async () => {
    const records = Array.from({ length: 120 }, (_, index) => record(`r${String(index).padStart(3, '0')}`, at(2026, 12, 17) - index));
    const native = new FakeNative('main').on('get_transcriptions', () => ({ version: '1.0', records }));
    await mountHome();
    expect(document.querySelectorAll('.history-card')).toHaveLength(50);
    screen.getByText('向下滚动加载更多...');
    await act(async () => {
      native.send('transcription-added', record('r000', at(2026, 12, 17) + 5));
      native.send('transcription-updated', record('new', at(2026, 12, 17) + 9, { text: '新的记录' }));
      await settle(5);
    });
    expect(document.querySelectorAll('.history-card')).toHaveLength(50);
    expect(document.querySelector('.history-card')?.textContent).toContain('新的记录');
    expect(document.querySelectorAll('[data-record-id="r000"]')).toHaveLength(1);
  });

  it('says the history could not be read, rather than showing an empty history, until a load succeeds', async () => {
    let failing = true;
    const native = new FakeNative('main').on('get_transcriptions', () => {
      if (failing) throw 'Failed to parse transcriptions: missing field `total_tokens`';
      return { version: '1.0', records: [record('a', at(2026, 12, 17), { text: '读回来的记录' })] };
    });
    await mountHome();
    expect(screen.getByRole('alert').textContent).toBe('历史记录读取失败：Failed to parse transcriptions: missing field `total_tokens`');
    expect(document.querySelectorAll('.history-card')).toHaveLength(0);
    failing = false;
    await act(async () => {
      native.send('transcriptions-changed', null);
      await settle(5);
    });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(card('a').textContent).toContain('读回来的记录');
  });

  it('retries one dictation at a time, until its updated record arrives', async () => {
    const records = [record('a', at(2026, 12, 17), { audio_file: 'recordings/a.wav', status: 'cancelled' }), record('b', at(2026, 12, 17) - 1, { audio_file: 'recordings/b.wav' })];
    const native = new FakeNative('main').on('get_transcriptions', () => ({ version: '1.0', records })).on('retry_transcription', () => null);
    await mountHome();
    fireEvent.click(within(card('a')).getByRole('button', { name: '重新转写' }));
    expect(card('a').textContent).toContain('正在重新转写...');
    fireEvent.click(menuEntry('b', '重新转写'));
    expect(native.callsOf('retry_transcription')).toEqual([{ recordId: 'a' }]);
    await act(async () => {
      native.send('transcription-updated', { ...records[0], status: 'success', text: '重新转写的结果' });
      await settle();
    });
    expect(card('a').textContent).toContain('重新转写的结果');
    fireEvent.click(menuEntry('b', '重新转写'));
    expect(native.callsOf('retry_transcription')).toEqual([{ recordId: 'a' }, { recordId: 'b' }]);
  });

  it('keeps the delete dialog open when the delete fails, and closes it once a delete succeeds', async () => {
    let records = [record('a', at(2026, 12, 17), { text: '要删除的记录' })];
    let fail = true;
    const native = new FakeNative('main')
      .on('get_transcriptions', () => ({ version: '1.0', records }))
      .on('delete_transcription', () => {
        if (fail) throw 'file busy';
        records = [];
        return null;
      });
    await mountHome();
    fireEvent.click(within(card('a')).getByRole('button', { name: '删除记录' }));
    const dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('删除这条记录？要删除的记录此操作不可恢复');
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: '删除' }));
      await settle();
    });
    expect(screen.queryByRole('dialog')).not.toBeNull();
    fail = false;
    await act(async () => {
      fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '删除' }));
      await settle(10);
    });
    expect(native.callsOf('delete_transcription')).toEqual([{ id: 'a' }, { id: 'a' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(card('a')).toBeNull();
  });

  it.each([
    ['a partial clear', { partial_success: true, failed_scopes: ['recordings'] }, true],
    ['a full clear', { partial_success: false }, false],
  ])('%s of the history', async (_case, result, failed) => {
    const native = new FakeNative('main')
      .on('get_transcriptions', () => ({ version: '1.0', records: [record('a', at(2026, 12, 17))] }))
      .on('clear_transcriptions', () => result)
      .on('clear_total_recall_events', () => null);
    const cleared = vi.fn();
    window.addEventListener('transcriptions-cleared', cleared);
    await mountHome();
    fireEvent.click(within(document.querySelector('.history-day-header') as HTMLElement).getByRole('button', { name: '更多' }));
    fireEvent.click(screen.getByRole('menuitem', { name: '清空记录' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '确认清空' }));
      await settle(10);
    });
    window.removeEventListener('transcriptions-cleared', cleared);
    expect(native.callsOf('clear_total_recall_events')).toHaveLength(1);
    expect(cleared).toHaveBeenCalledOnce();
    expect(screen.queryByText('部分数据未能清除，请关闭可能占用文件的程序后重试。') !== null).toBe(failed);
    expect(screen.queryByRole('dialog') !== null).toBe(failed);
  });

  it('shows a new version of the record in its open detail, and closes the detail when the store changes', async () => {
    const shown = record('a', at(2026, 12, 17), { original_text: '原文', text: '原文' });
    const native = new FakeNative('main').on('get_transcriptions', () => ({ version: '1.0', records: [shown] }));
    await mountHome();
    fireEvent.click(card('a'));
    expect(screen.getByRole('dialog').textContent).not.toContain('优化后');
    await act(async () => {
      native.send('transcription-updated', { ...shown, ai_corrected_text: '优化的文本', text: '优化的文本' });
      await settle();
    });
    expect(screen.getByRole('dialog').textContent).toContain('优化后优化的文本');
    await act(async () => {
      native.send('transcriptions-changed', null);
      await settle();
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens the hotkey upgrade once per session for a configuration of the older hotkeys', async () => {
    new FakeNative('main').on('get_transcriptions', () => ({ version: '1.0', records: [] }));
    sessionStorage.clear();
    await mountHome({ recording_hotkey: { keys: ['LCtrl', 'LWin'] } });
    expect(screen.getByText('快捷键全新升级')).toBeTruthy();
    cleanup();
    await mountHome({ recording_hotkey: { keys: ['LCtrl', 'LWin'] } });
    expect(screen.queryByText('快捷键全新升级')).toBeNull();
  });
});
