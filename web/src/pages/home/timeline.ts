import type { TotalRecallEpisode, TranscriptionRecord } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';

export const PAGE_SIZE = 50;

const isDictation = (record: TranscriptionRecord) => (record.record_type ?? 'voice_input') === 'voice_input';

// A dictation in progress shows only in the overlay.
export function listedRecords(records: TranscriptionRecord[]): TranscriptionRecord[] {
  return records.filter((record) => !(isDictation(record) && record.status === 'processing'));
}

// Newest first; equal times by id, so the order does not depend on the load.
export function sortTimeline(records: TranscriptionRecord[]): TranscriptionRecord[] {
  return [...records].sort((a, b) => b.timestamp - a.timestamp || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

// The label of a local day; the year shows only where it is not the current one.
export function dayLabel(timestampSeconds: number, now: Date): string {
  const date = new Date(timestampSeconds * 1000);
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDay(date, now)) return t('transcription.history.today');
  if (sameDay(date, yesterday)) return t('transcription.history.yesterday');
  const parts = { year: date.getFullYear(), month: date.getMonth() + 1, day: date.getDate() };
  return date.getFullYear() === now.getFullYear()
    ? t('transcription.history.dateFormat', parts)
    : t('transcription.history.dateFormatWithYear', parts);
}

// A record or a Total Recall episode, placed by its time in milliseconds.
export type TimelineItem =
  | { kind: 'record'; id: string; timeMs: number; record: TranscriptionRecord }
  | { kind: 'episode'; id: string; timeMs: number; episode: TotalRecallEpisode };

const byTimeThenId = (a: TimelineItem, b: TimelineItem) => b.timeMs - a.timeMs || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// Sorted records and the episodes that have events, merged newest first.
export function timelineItems(records: TranscriptionRecord[], episodes: TotalRecallEpisode[]): TimelineItem[] {
  const recordItems = records.map((record): TimelineItem => ({ kind: 'record', id: record.id, timeMs: record.timestamp * 1000, record }));
  const episodeItems = episodes
    .filter((episode) => episode.events.length > 0)
    .map((episode): TimelineItem => ({ kind: 'episode', id: episode.id, timeMs: episode.end_ms, episode }))
    .sort(byTimeThenId);
  const merged: TimelineItem[] = [];
  let r = 0;
  let e = 0;
  while (r < recordItems.length || e < episodeItems.length) {
    const record = recordItems[r];
    const episode = episodeItems[e];
    if (episode && (!record || byTimeThenId(episode, record) < 0)) {
      merged.push(episode);
      e++;
    } else if (record) {
      merged.push(record);
      r++;
    }
  }
  return merged;
}

export interface DayGroup {
  key: string;
  label: string;
  items: TimelineItem[];
}

// Groups sorted items by their full local date, in the order the dates first occur.
export function groupByDay(items: TimelineItem[], now: Date): DayGroup[] {
  const groups = new Map<string, DayGroup>();
  for (const item of items) {
    const date = new Date(item.timeMs);
    const key = `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;
    let group = groups.get(key);
    if (!group) {
      group = { key, label: dayLabel(item.timeMs / 1000, now), items: [] };
      groups.set(key, group);
    }
    group.items.push(item);
  }
  return [...groups.values()];
}

// One row of the windowed list: a day's header, or an item under it with its
// position among the items (from 1).
export type TimelineRow =
  | { kind: 'day'; key: string; label: string; first: boolean }
  | { kind: 'record'; key: string; record: TranscriptionRecord; position: number }
  | { kind: 'episode'; key: string; episode: TotalRecallEpisode; position: number };

// The day groups flattened into rows, each group's header before its items.
// Keys are stable across loads, so a row keeps its card while others arrive or go.
export function timelineRows(groups: DayGroup[]): TimelineRow[] {
  let position = 0;
  return groups.flatMap((group, index): TimelineRow[] => [
    { kind: 'day', key: `day:${group.key}`, label: group.label, first: index === 0 },
    ...group.items.map((item): TimelineRow =>
      item.kind === 'record'
        ? { kind: 'record', key: `record:${item.id}`, record: item.record, position: ++position }
        : { kind: 'episode', key: `episode:${item.id}`, episode: item.episode, position: ++position },
    ),
  ]);
}

export interface UsageStatistics {
  durationMs: number;
  recordings: number;
  units: number;
  unitsPerMinute: number;
}

const UNITS = /[A-Za-z]+|[\u4e00-\u9fa5]/g;

// Over finished dictations: time spoken, words and characters written, and the speed.
export function usageStatistics(records: TranscriptionRecord[]): UsageStatistics {
  const counted = records.filter((record) => isDictation(record) && (record.status ?? 'success') === 'success');
  const durationMs = counted.reduce((sum, record) => sum + record.duration_ms, 0);
  const units = counted.reduce((sum, record) => sum + (record.text.match(UNITS)?.length ?? 0), 0);
  const minutes = durationMs / 60000;
  return { durationMs, recordings: counted.length, units, unitsPerMinute: minutes === 0 ? 0 : Math.round(units / minutes) };
}

// "1时 1分", "1分", "0分".
export function durationText(durationMs: number): string {
  const minutes = durationMs === 0 ? 0 : Math.max(1, Math.ceil(durationMs / 60000));
  const hours = Math.floor(minutes / 60);
  const rest = `${minutes % 60}${t('home.stats.minutes')}`;
  return hours > 0 ? `${hours}${t('home.stats.hours')} ${rest}` : rest;
}
