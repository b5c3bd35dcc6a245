import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TranscriptionRecord } from '../../src/bridge/native.generated';
import { HomePage } from '../../src/pages/home/HomePage';
import { durationText, groupByDay, listedRecords, sortTimeline, usageStatistics } from '../../src/pages/home/timeline';
import { FakeNative, settle } from './fake-transport';

const NOW = new Date(2026, 11, 17, 15, 0);
const at = (year: number, month: number, day: number, hour = 10) => new Date(year, month - 1, day, hour).getTime() / 1000;

function record(id: string, timestamp: number, extra: Partial<TranscriptionRecord> = {}): TranscriptionRecord {
  return { id, text: `text ${id}`, timestamp, audio_file: '', duration_ms: 0, ...extra };
}

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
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
    expect(groupByDay(records, NOW).map((group) => [group.label, group.records.map((r) => r.id)])).toEqual([
      ['今天', ['a']],
      ['昨天', ['b']],
      ['3月5日', ['c', 'e']],
      ['2025年3月5日', ['d']],
    ]);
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

describe('home page history', () => {
  it('shows the first 50 of the loaded records, and events add and replace records', async () => {
    const records = Array.from({ length: 120 }, (_, index) => record(`r${String(index).padStart(3, '0')}`, at(2026, 12, 17) - index));
    const native = new FakeNative('main').on('get_transcriptions', () => ({ version: '1.0', records }));
    render(<HomePage config={{}} setConfig={() => undefined} onSave={async () => undefined} onboardingCompleted onNavigateToSettings={() => undefined} onNavigateToLogin={() => undefined} />);
    await act(() => settle(5));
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
});
