import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { TranscriptionRecord } from '../../bridge/native.generated';
import { useBridgeEvents } from '../../bridge/use-bridge-event';
import { listedRecords, PAGE_SIZE, sortTimeline } from './timeline';

export interface HistoryEvents {
  // A record arrived in a new version ("transcription-updated").
  onUpdated: (record: TranscriptionRecord) => void;
  // The store changed under the page ("transcriptions-changed").
  onChanged: () => void;
}

// Every record of the history, and how many of the timeline are rendered.
export function useHistory(events: HistoryEvents) {
  const [records, setRecords] = useState<TranscriptionRecord[]>([]);
  const [loading, setLoading] = useState(true);
  // The store could not be read: the page says so instead of showing an empty history.
  const [loadError, setLoadError] = useState<string | null>(null);
  const [visible, setVisible] = useState(PAGE_SIZE);
  const eventsRef = useRef(events);
  eventsRef.current = events;

  const load = useCallback(async () => {
    try {
      setRecords((await invoke('get_transcriptions')).records);
      setLoadError(null);
    } catch (error) {
      console.error('[History] load failed:', error);
      setLoadError(String(error));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
    const reload = () => void load();
    window.addEventListener('transcriptions-cleared', reload);
    return () => window.removeEventListener('transcriptions-cleared', reload);
  }, [load]);

  const showNew = (record: TranscriptionRecord) => {
    if (!(record.record_type !== 'voice_assistant' && record.status === 'processing')) setVisible((count) => Math.max(count, PAGE_SIZE));
  };
  useBridgeEvents({
    'transcription-added': (record) => {
      setRecords((list) => (list.some((known) => known.id === record.id) ? list : [record, ...list]));
      showNew(record);
    },
    'transcription-updated': (record) => {
      setRecords((list) =>
        list.some((known) => known.id === record.id) ? list.map((known) => (known.id === record.id ? record : known)) : [record, ...list],
      );
      showNew(record);
      eventsRef.current.onUpdated(record);
    },
    'transcriptions-changed': () => {
      eventsRef.current.onChanged();
      void load();
    },
  });

  const listed = useMemo(() => sortTimeline(listedRecords(records)), [records]);
  return { listed, loading, loadError, visible, setVisible, reload: load };
}
