import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { TranscriptionRecord } from '../../bridge/native.generated';
import { useBridgeEvents } from '../../bridge/use-bridge-event';
import { t, type TranslationKey } from '../../i18n/translate';
import type { HomePageProps } from '../page-props';
import { durationText, groupByDay, listedRecords, PAGE_SIZE, sortTimeline, usageStatistics } from './timeline';
import './home.css';

const LOAD_MORE_DISTANCE_PX = 100;
const number = new Intl.NumberFormat('en-US');

// What a card says for a record that has no text to show.
const STATUS_TEXTS: Record<string, [TranslationKey, TranslationKey | null]> = {
  empty: ['transcription.history.emptyVoiceInput', 'transcription.history.emptyVoiceInputHint'],
  error: ['transcription.history.errorVoiceInput', 'transcription.history.errorVoiceInputHint'],
  cancelled: ['transcription.history.cancelledVoiceInput', null],
};

function clockTime(timestampSeconds: number): string {
  const date = new Date(timestampSeconds * 1000);
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

function RecordCard({ record }: { record: TranscriptionRecord }) {
  const assistant = record.record_type === 'voice_assistant';
  const status = record.status ?? 'success';
  const statusText = assistant ? undefined : STATUS_TEXTS[status];
  return (
    <article className={`history-card${assistant ? ' assistant-card' : ''}${status !== 'success' ? ` ${status}-card` : ''}`} data-record-id={record.id}>
      {status === 'processing' ? (
        <p className="history-text">{t('transcription.history.processing')}</p>
      ) : statusText ? (
        <>
          <p className="history-text">{t(statusText[0])}</p>
          {statusText[1] && <p className="history-hint">{t(statusText[1])}</p>}
        </>
      ) : (
        <p className="history-text">{record.text}</p>
      )}
      <footer className="history-footer">
        <span>{clockTime(record.timestamp)}</span>
        <span>{t(assistant ? 'transcription.history.tabVoiceAssistant' : 'transcription.history.tabVoiceInput')}</span>
        {status === 'processing' && <span className="history-pill">{t('transcription.history.processingStatus')}</span>}
      </footer>
    </article>
  );
}

// The history list keeps every record and renders the first `visible` of the timeline.
function useHistory() {
  const [records, setRecords] = useState<TranscriptionRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [visible, setVisible] = useState(PAGE_SIZE);

  const load = useCallback(async () => {
    try {
      // The command answers with the whole store ({version, records}); the generated type names only the list.
      const store = (await invoke('get_transcriptions')) as unknown as { records?: TranscriptionRecord[] };
      setRecords(store.records ?? []);
    } catch (error) {
      console.error('[History] load failed:', error);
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
    },
  });

  const listed = useMemo(() => sortTimeline(listedRecords(records)), [records]);
  return { listed, loading, visible, setVisible };
}

export function HomePage(_props: HomePageProps) {
  const { listed, loading, visible, setVisible } = useHistory();
  const scroller = useRef<HTMLDivElement>(null);
  const stats = useMemo(() => usageStatistics(listed), [listed]);
  const groups = useMemo(() => groupByDay(listed.slice(0, visible), new Date()), [listed, visible]);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return undefined;
    const onScroll = () => {
      if (element.scrollHeight - element.scrollTop - element.clientHeight < LOAD_MORE_DISTANCE_PX) {
        setVisible((count) => (count < listed.length ? Math.min(count + PAGE_SIZE, listed.length) : count));
      }
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => element.removeEventListener('scroll', onScroll);
  }, [listed.length, setVisible]);

  useEffect(() => {
    const toTop = () => scroller.current?.scrollTo({ top: 0, behavior: 'smooth' });
    window.addEventListener('orvane:scroll-main-top', toTop);
    return () => window.removeEventListener('orvane:scroll-main-top', toTop);
  }, []);

  const duration = durationText(stats.durationMs);
  const characters = t('home.stats.characters', { count: number.format(stats.units) });
  const speed = t('home.stats.charsPerMin', { count: number.format(stats.unitsPerMinute) });
  return (
    <div className="home-page" ref={scroller}>
      <div className="home-stats">
        <span title={`${t('home.stats.totalDuration')}: ${duration} (${t('home.stats.recordings', { count: stats.recordings })})`}>{duration}</span>
        <span className="home-stats-divider" />
        <span title={`${t('home.stats.totalInput')}: ${characters}`}>{characters}</span>
        <span className="home-stats-divider" />
        <span title={`${t('home.stats.averageSpeed')}: ${speed}`}>{speed}</span>
      </div>
      {loading ? (
        <div className="history-skeleton" aria-busy="true">
          {[0, 1, 2, 3, 4].map((index) => (
            <div key={index} className="history-card skeleton" />
          ))}
        </div>
      ) : listed.length === 0 ? (
        <p className="history-empty">{t('home.hotkey.noData')}</p>
      ) : (
        <div className="history-list">
          {groups.map((group) => (
            <section key={group.key} className="history-day">
              <h2 className="history-day-label">{group.label}</h2>
              {group.records.map((record) => (
                <RecordCard key={record.id} record={record} />
              ))}
            </section>
          ))}
          <p className="history-end">{visible < listed.length ? t('transcription.history.loadMore') : '···'}</p>
        </div>
      )}
    </div>
  );
}
