import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { TotalRecallEpisode, TranscriptionRecord } from '../../bridge/native.generated';
import { HotkeyHint } from '../../hotkey/HotkeyHint';
import { HotkeyUpgradeModal } from '../../hotkey/upgrade/HotkeyUpgradeModal';
import { t } from '../../i18n/translate';
import { Icon, ICON_PATHS } from '../../shell/LineIcon';
import { useMenuKeys } from '../../shell/menu-keys';
import type { HomePageProps } from '../page-props';
import { RecordDetailDialog } from './detail/RecordDetailDialog';
import { TotalRecallCard } from './total-recall/TotalRecallCard';
import { ZoomPreview } from './detail/Screenshots';
import { ClearDialog, DeleteDialog } from './HistoryDialogs';
import { HistoryList, type HistoryListHandle } from './HistoryList';
import type { RecordCardActions } from './RecordCard';
import { durationText, groupByDay, PAGE_SIZE, timelineItems, timelineRows, usageStatistics } from './timeline';
import { TotalRecallViews, useTotalRecallViews } from './total-recall/TotalRecallViews';
import { UsageGuideDialog } from './UsageGuideDialog';
import { useHistory } from './use-history';
import { usePlayback } from './use-playback';
import './home.css';

const LOAD_MORE_DISTANCE_PX = 100;
const SCROLL_TOP_SHOWN_PX = 180;
const UPGRADE_SHOWN_KEY = 'hotkeyUpgradeModalShownThisSession';
const number = new Intl.NumberFormat('en-US');

function openRecordingsDir(): void {
  invoke('open_recordings_parent_dir').catch((error: unknown) => console.error('[History] folder not opened:', error));
}

// The wizard opens once per window session for a configuration of the older two hotkeys.
function claimUpgradeWizard(): boolean {
  try {
    if (sessionStorage.getItem(UPGRADE_SHOWN_KEY)) return false;
    sessionStorage.setItem(UPGRADE_SHOWN_KEY, 'true');
  } catch {
    // Without session storage the wizard may show again at the next start of the page.
  }
  return true;
}

export function HomePage({ config, setConfig, onSave, onNavigateToSettings }: HomePageProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const history = useRef<HistoryListHandle>(null);
  const playback = usePlayback();
  const [retryingId, setRetryingId] = useState<string | null>(null);
  const [detail, setDetail] = useState<TranscriptionRecord | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [deleteTarget, setDeleteTarget] = useState<
    { kind: 'transcription'; record: TranscriptionRecord } | { kind: 'recall'; episode: TotalRecallEpisode } | null
  >(null);
  const [clearOpen, setClearOpen] = useState(false);
  const [headerMenuOpen, setHeaderMenuOpen] = useState(false);
  const headerMenuButton = useRef<HTMLButtonElement>(null);
  const headerMenu = useRef<HTMLUListElement>(null);
  useMenuKeys(headerMenu, { open: headerMenuOpen, onClose: () => setHeaderMenuOpen(false), trigger: headerMenuButton });
  const [guideOpen, setGuideOpen] = useState(false);
  const [upgradeOpen, setUpgradeOpen] = useState(false);
  const [scrolled, setScrolled] = useState(false);

  const { listed, loading, loadError, visible, setVisible, reload } = useHistory({
    onUpdated: (record) => {
      setRetryingId(null);
      setDetail((shown) => (shown?.id === record.id ? record : shown));
    },
    onChanged: () => {
      playback.stop();
      setDetail(null);
    },
  });
  const deleteEpisode = useCallback((episode: TotalRecallEpisode) => setDeleteTarget({ kind: 'recall', episode }), []);
  const recall = useTotalRecallViews(() => setVisible((count) => Math.max(count, PAGE_SIZE)), deleteEpisode);
  const stats = useMemo(() => usageStatistics(listed), [listed]);
  const items = useMemo(() => timelineItems(listed, recall.episodes.episodes), [listed, recall.episodes.episodes]);
  const rows = useMemo(() => timelineRows(groupByDay(items.slice(0, visible), new Date())), [items, visible]);
  const { fetchPreviews } = recall.episodes;
  useEffect(() => {
    fetchPreviews(rows.flatMap((row) => (row.kind === 'episode' ? [row.episode.id] : [])));
  }, [rows, fetchPreviews]);

  useEffect(() => {
    // The shell shows this page only once onboarding is complete.
    if (!config.unified_hotkey_mode && claimUpgradeWizard()) setUpgradeOpen(true);
    // Decided once, when the page first shows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return undefined;
    const onScroll = () => {
      setScrolled(element.scrollTop > SCROLL_TOP_SHOWN_PX);
      if (element.scrollHeight - element.scrollTop - element.clientHeight < LOAD_MORE_DISTANCE_PX) {
        setVisible((count) => (count < items.length ? Math.min(count + PAGE_SIZE, items.length) : count));
      }
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => element.removeEventListener('scroll', onScroll);
  }, [items.length, setVisible]);

  const toTop = useCallback(() => {
    if (history.current) history.current.scrollToTop();
    else scroller.current?.scrollTo({ top: 0, behavior: 'smooth' });
  }, []);
  useEffect(() => {
    window.addEventListener('orvane:scroll-main-top', toTop);
    return () => window.removeEventListener('orvane:scroll-main-top', toTop);
  }, [toTop]);


  const deleteChosen = async () => {
    if (!deleteTarget) return;
    try {
      if (deleteTarget.kind === 'transcription') {
        await invoke('delete_transcription', { id: deleteTarget.record.id });
        await reload();
      } else {
        await invoke('delete_total_recall_episode', { episodeId: deleteTarget.episode.id });
        recall.episodes.removeEpisode(deleteTarget.episode.id);
      }
      setDeleteTarget(null);
    } catch (error) {
      console.error('[History] delete failed:', error);
    }
  };

  const dismissDemoHint = () => {
    const next = { ...config, ui: { ...config.ui, demo_hint_dismissed: true } };
    setConfig(next);
    onSave(next).catch((error: unknown) => console.error('[Home] demo hint flag not saved:', error));
  };

  // The same object while no card's state changed, so an update redraws only the cards it changed.
  const { playingId, toggle } = playback;
  const actions = useMemo(
    (): RecordCardActions => ({
      playingId,
      retryingId,
      onPlay: (record) => void toggle(record),
      onRetry: (record) => {
        if (retryingId !== null) return;
        setRetryingId(record.id);
        invoke('retry_transcription', { recordId: record.id }).catch((error: unknown) => {
          console.error('[History] retry failed:', error);
          setRetryingId(null);
        });
      },
      onDelete: (record) => setDeleteTarget({ kind: 'transcription', record }),
      onOpen: setDetail,
      onPreview: setPreview,
    }),
    [playingId, toggle, retryingId],
  );

  const headerTools = (
    <span className="history-day-tools">
      <button type="button" onClick={openRecordingsDir}>
        {t('transcription.history.openDirectory')}
      </button>
      <span className="history-menu">
        <button ref={headerMenuButton} type="button" aria-label={t('common.more')} title={t('common.more')} aria-expanded={headerMenuOpen}
          onClick={() => setHeaderMenuOpen((open) => !open)}>
          ···
        </button>
        {headerMenuOpen && (
          <ul ref={headerMenu} className="popup-menu" role="menu">
            <li>
              <button type="button" role="menuitem" onClick={() => {
                setHeaderMenuOpen(false);
                // The dialog gives the focus back to the control that opened the menu.
                headerMenuButton.current?.focus();
                setClearOpen(true);
              }}>
                {t('transcription.history.clearRecords')}
              </button>
            </li>
          </ul>
        )}
      </span>
    </span>
  );

  const duration = durationText(stats.durationMs);
  const characters = t('home.stats.characters', { count: number.format(stats.units) });
  const speed = t('home.stats.charsPerMin', { count: number.format(stats.unitsPerMinute) });
  return (
    <div className="home-page-frame">
      <div className="home-page" ref={scroller}>
        <HotkeyHint
          onNavigateToSettings={onNavigateToSettings}
          onShowUsageGuide={() => setGuideOpen(true)}
          demoHintDismissed={config.ui?.demo_hint_dismissed === true}
          onDismissDemoHint={dismissDemoHint}
        />
        <div className="home-stats">
          <span className="home-stats-duration"
            title={`${t('home.stats.totalDuration')}: ${duration} (${t('home.stats.recordings', { count: stats.recordings })})`}>
            <Icon path={ICON_PATHS.clock} />
            {duration}
          </span>
          <span className="home-stats-divider" />
          <span title={`${t('home.stats.totalInput')}: ${characters}`}>{characters}</span>
          <span className="home-stats-divider" />
          <span title={`${t('home.stats.averageSpeed')}: ${speed}`}>{speed}</span>
        </div>
        <TotalRecallCard config={config} setConfig={setConfig} onSave={onSave} />
        {loading ? (
          <div className="history-skeleton" aria-busy="true">
            {[0, 1, 2, 3, 4].map((index) => (
              <div key={index} className="history-card skeleton" />
            ))}
          </div>
        ) : loadError !== null ? (
          <p className="history-load-failed" role="alert">
            {t('home.historyLoadFailed', { message: loadError })}
          </p>
        ) : items.length === 0 ? (
          <HotkeyHint variant="compact" />
        ) : (
          <HistoryList ref={history} rows={rows} scroller={scroller} actions={actions} headerTools={headerTools}
            episodeActions={recall.cardActions}
            paged={Math.min(visible, items.length)} more={visible < items.length} />
        )}
      </div>
      {scrolled && (
        <button type="button" className="home-scroll-top" aria-label={t('home.scrollToTop')} title={t('home.scrollToTop')} onClick={toTop}>
          ↑
        </button>
      )}
      {detail && <RecordDetailDialog record={detail} onClose={() => setDetail(null)} onPreview={setPreview} />}
      {preview && <ZoomPreview path={preview} onClose={() => setPreview(null)} />}
      <TotalRecallViews views={recall} />
      {deleteTarget && (
        <DeleteDialog
          title={deleteTarget.kind === 'transcription' ? 'transcription.history.deleteConfirm' : 'transcription.history.deleteRecallConfirm'}
          text={deleteTarget.kind === 'transcription' ? deleteTarget.record.text : null}
          onCancel={() => setDeleteTarget(null)}
          onConfirm={() => void deleteChosen()}
        />
      )}
      {clearOpen && <ClearDialog onClose={() => setClearOpen(false)} />}
      {guideOpen && <UsageGuideDialog onClose={() => setGuideOpen(false)} />}
      <HotkeyUpgradeModal
        open={upgradeOpen}
        onClose={() => setUpgradeOpen(false)}
        config={config}
        onUpgrade={(upgraded) => {
          setConfig(upgraded);
          window.dispatchEvent(new Event('reload-config'));
        }}
      />
    </div>
  );
}
