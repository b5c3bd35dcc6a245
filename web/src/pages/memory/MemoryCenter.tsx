import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { MemoryDocument } from '../../bridge/native.generated';
import { useBridgeEvents } from '../../bridge/use-bridge-event';
import { t } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { isLlmUsable } from '../model/providers/llm-table';
import type { MemoryCenterProps, MemoryPosition } from '../page-props';
import type { DictionaryItem } from './dictionary-text';
import { DictionaryAddModal, DictionaryDeleteDialog, DictionaryEditModal } from './DictionaryDialogs';
import { DictionaryView } from './DictionaryView';
import { KnowledgeDetailPage, type LeaveGuard } from './KnowledgeDetailPage';
import './memory.css';
import { LibraryBackButton } from './shared/LibraryBackButton';
import { useDictionary, type DictionaryEditContext } from './use-dictionary';
import { useNoteList, type NoteSummary } from './use-note-list';
import { useStyleDocument } from './use-style-document';
import { StyleView } from './StyleView';

// The memory center (page "dictionary"): the style and dictionary views, and
// the knowledge note page in place of both while a note is open. The shell
// drives it with "orvane:navigate-memory"; it reports where it stands with
// "orvane:memory-state" so the sidebar can follow.

type View = 'me' | 'dict' | 'topics';

interface NavigationRequest {
  view?: string;
  itemId?: string | null;
  action?: string;
}

const BACK_TO_TOP_AFTER_PX = 180;

function announce(view: View, itemId: string | null): void {
  window.dispatchEvent(new CustomEvent<MemoryPosition>('orvane:memory-state', { detail: { view, itemId } }));
}

export function MemoryCenter(props: MemoryCenterProps) {
  const { config, setConfig, onSave, onNavigateToModel, onNavigateLibrary } = props;
  const [view, setView] = useState<View>('me');
  const [openNote, setOpenNote] = useState<NoteSummary | null>(null);
  const [reloadToken, setReloadToken] = useState(0);
  const [autoFocusName, setAutoFocusName] = useState(false);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<DictionaryEditContext | null>(null);
  const [deleting, setDeleting] = useState<DictionaryEditContext | null>(null);
  const [showBackToTop, setShowBackToTop] = useState(false);
  const scrollRef = useRef<HTMLDivElement>(null);
  const notes = useNoteList('Failed to list notes:');
  const style = useStyleDocument(notes.reload);
  const dictionary = useDictionary(notes.reload);
  const state = useRef({ view, openNote });
  state.current = { view, openNote };
  const configRef = useRef(config);
  configRef.current = config;

  // Navigation: the newest request wins; with a note open it waits for the
  // note page's leave guard, which saves pending edits first.
  const leaveGuard = useRef<LeaveGuard | null>(null);
  const registerBeforeLeave = useCallback((guard: LeaveGuard) => {
    leaveGuard.current = guard;
    return () => {
      if (leaveGuard.current === guard) leaveGuard.current = null;
    };
  }, []);
  const requestSequence = useRef(0);
  const running = useRef(false);
  const waiting = useRef<{ sequence: number; run: () => Promise<void> | void } | null>(null);

  const reannounce = () => announce(state.current.view, state.current.openNote?.id ?? null);

  const pump = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    try {
      while (waiting.current) {
        const request = waiting.current;
        waiting.current = null;
        if (state.current.openNote) {
          const guard = leaveGuard.current;
          let allowed = false;
          try {
            allowed = guard ? await guard() : false;
          } catch (error) {
            console.error('[MemoryCenter] knowledge navigation guard failed:', error);
          }
          if (!allowed) {
            reannounce();
            continue;
          }
        }
        if (request.sequence !== requestSequence.current) continue;
        await request.run();
      }
    } finally {
      running.current = false;
    }
  }, []);

  const guarded = useCallback(
    (run: () => Promise<void> | void) => {
      waiting.current = { sequence: ++requestSequence.current, run };
      void pump();
    },
    [pump],
  );

  const goToLibrary = useCallback(() => {
    setOpenNote(null);
    setView('me');
    onNavigateLibrary();
  }, [onNavigateLibrary]);

  const openNoteSummary = (note: NoteSummary) => {
    setOpenNote(note);
    setView('topics');
    setReloadToken((token) => token + 1);
  };

  const createNote = useCallback(async () => {
    try {
      const created = await invoke('create_note', { title: t('memory.sidebar.untitled') });
      const { id, title, type, updated_at, description } = created.meta;
      const summary: NoteSummary = { id, title, type, updated_at, description: description ?? undefined, body_preview: '' };
      setOpenNote(summary);
      setView('topics');
      setAutoFocusName(true);
      notes.reload();
    } catch (error) {
      console.error('[MemoryCenter] failed to create new memory:', error);
    }
  }, [notes]);

  const navigate = useCallback(
    (request: NavigationRequest) => {
      if (request.action === 'add') {
        guarded(createNote);
        return;
      }
      const itemId = request.itemId ?? null;
      if (itemId !== null && itemId === state.current.openNote?.id) {
        setReloadToken((token) => token + 1);
        reannounce();
        return;
      }
      guarded(() => {
        if (itemId !== null) {
          const note = notes.list.current.find((entry) => entry.id === itemId && entry.type === 'note');
          if (note) openNoteSummary(note);
          else goToLibrary();
          return;
        }
        if (request.view === 'me' || request.view === 'dict') {
          setOpenNote(null);
          setView(request.view);
        } else if (request.view === 'topics') {
          goToLibrary();
        }
      });
    },
    [createNote, goToLibrary, guarded, notes],
  );

  useEffect(() => {
    const onNavigate = (event: Event) => navigate((event as CustomEvent<NavigationRequest | null>).detail ?? {});
    window.addEventListener('orvane:navigate-memory', onNavigate);
    return () => window.removeEventListener('orvane:navigate-memory', onNavigate);
  }, [navigate]);

  useEffect(() => announce(view, openNote?.id ?? null), [view, openNote?.id]);

  useLayoutEffect(() => {
    if (scrollRef.current) scrollRef.current.scrollTop = 0;
    setShowBackToTop(false);
  }, [view, openNote?.id]);

  // Loads: on mount and on every change of view, window focus and visibility.
  const { reload: reloadNotes } = notes;
  const { load: loadStyle } = style;
  const { load: loadDictionary } = dictionary;
  const refreshView = useCallback(() => {
    reloadNotes();
    if (state.current.view === 'me') void loadStyle();
    if (state.current.view === 'dict') void loadDictionary();
  }, [reloadNotes, loadStyle, loadDictionary]);
  useEffect(() => {
    void loadStyle();
    void loadDictionary();
  }, [loadStyle, loadDictionary]);
  useEffect(() => refreshView(), [view, refreshView]);
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === 'visible') refreshView();
    };
    window.addEventListener('focus', onVisible);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.removeEventListener('focus', onVisible);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [refreshView]);

  useBridgeEvents({
    'memory-changed': (payload) => {
      const scope = payload.scope;
      const everything = !scope || scope === 'memory';
      const notesChanged = everything || (scope === 'knowledge' && payload.knowledgeChanged !== false);
      const styleChanged = everything || scope === 'style';
      const dictionaryChanged = everything || scope === 'dictionary';
      if (notesChanged || styleChanged || dictionaryChanged) reloadNotes();
      if (styleChanged) void loadStyle();
      if (dictionaryChanged) void loadDictionary();
    },
    'total-recall-updated': () => {
      // Only the learning settings change with Total Recall; merging the whole
      // stored configuration would undo another page's edit not saved yet.
      invoke('get_config').then(
        (stored) => setConfig((previous) => ({ ...previous, ai: { ...previous.ai, memory_learning: stored.ai?.memory_learning ?? null } })),
        (error: unknown) => console.error('[MemoryCenter] failed to refresh config on total-recall-updated:', error),
      );
    },
  });

  const changeConfig = (patch: Partial<AppConfig>) => {
    const next = { ...configRef.current, ...patch };
    configRef.current = next;
    setConfig(next);
    void onSave(next).catch(() => undefined);
  };

  const onNoteChanged = (document: MemoryDocument | null) => {
    const current = state.current.openNote;
    if (document === null) {
      if (current) notes.remove(current.id);
    } else if (current && document.meta.id !== current.id) {
      window.dispatchEvent(new CustomEvent('orvane:memory-note-renamed', { detail: { oldId: current.id, newId: document.meta.id } }));
      setOpenNote({ ...current, id: document.meta.id, title: document.meta.title });
    }
    notes.reload();
  };

  const openDirectory = () => {
    invoke('open_memory_dir', { target: state.current.openNote ? 'knowledge' : 'root' }).catch((error: unknown) =>
      console.error('[MemoryCenter] failed to open memory directory:', error),
    );
  };

  const correctionReady = isLlmUsable(config, config.ai?.correction?.provider);
  const assistantReady = isLlmUsable(config, config.ai?.input_assistant?.provider);
  const barView = view === 'dict' ? 'dict' : 'me';
  const editContext = (item: DictionaryItem): DictionaryEditContext | null =>
    dictionary.document ? { item, baseContent: dictionary.document.content, baseRevision: dictionary.document.revision } : null;

  return (
    <div className="memory-center">
      {!openNote && (
        <header className="memory-toolbar">
          <LibraryBackButton onClick={goToLibrary} />
          <h2>{barView === 'dict' ? t('memory.center.dictionaryTitle') : t('memory.center.styleTitle')}</h2>
          <div className="memory-toolbar-actions">
            {barView === 'dict' && (
              <button type="button" className="button-primary" onClick={() => setAdding(true)}>
                {t('common.add')}
              </button>
            )}
            <button type="button" className="button-secondary" onClick={openDirectory}>
              {t('common.openDirectory')}
            </button>
          </div>
        </header>
      )}
      <div
        ref={scrollRef}
        className="memory-scroll"
        onScroll={(event) => setShowBackToTop(event.currentTarget.scrollTop > BACK_TO_TOP_AFTER_PX)}
      >
        {openNote ? (
          <KnowledgeDetailPage
            item={openNote}
            reloadToken={reloadToken}
            onBack={goToLibrary}
            onChanged={onNoteChanged}
            modelBannerProps={{ ready: assistantReady, onNavigateToModel }}
            onOpenMemoryDir={openDirectory}
            autoFocusName={autoFocusName}
            onAutoFocusConsumed={() => setAutoFocusName(false)}
            registerBeforeLeave={registerBeforeLeave}
          />
        ) : (
          <>
            <p className="memory-intro">{barView === 'dict' ? t('memory.center.dictionaryDesc') : t('memory.center.styleDesc')}</p>
            {notes.loading && notes.notes.length === 0 ? (
              <p className="memory-loading">{t('memory.center.loading')}</p>
            ) : barView === 'dict' ? (
              <DictionaryView
                document={dictionary.document}
                modelReady={correctionReady}
                onNavigateToModel={onNavigateToModel}
                onEdit={(item) => setEditing(editContext(item))}
                onDelete={(item) => setDeleting(editContext(item))}
              />
            ) : (
              <StyleView config={config} onConfigChange={changeConfig} style={style} modelReady={correctionReady} onNavigateToModel={onNavigateToModel} />
            )}
          </>
        )}
      </div>
      {showBackToTop && (
        <button type="button" className="memory-back-to-top" onClick={() => scrollRef.current?.scrollTo({ top: 0, behavior: 'smooth' })}>
          {t('memory.center.backToTop')}
        </button>
      )}
      {adding && <DictionaryAddModal onAdd={dictionary.add} onClose={() => setAdding(false)} />}
      {editing && (
        <DictionaryEditModal
          context={editing}
          onSave={(entry) => dictionary.edit(editing, entry)}
          onDelete={() => dictionary.remove(editing)}
          onClose={() => setEditing(null)}
        />
      )}
      {deleting && <DictionaryDeleteDialog context={deleting} onDelete={() => dictionary.remove(deleting)} onClose={() => setDeleting(null)} />}
    </div>
  );
}
