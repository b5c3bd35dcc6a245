import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { MemoryDocument } from '../../bridge/native.generated';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { t } from '../../i18n/translate';
import { MarkdownEditor } from './editor/LazyMarkdownEditor';
import { KnowledgeNoteController } from './knowledge-note-controller';
import { GrowingTextArea } from './shared/GrowingTextArea';
import { LibraryBackButton } from './shared/LibraryBackButton';
import { LlmWarningCard } from './shared/LlmWarningCard';
import { NO_PASSWORD_MANAGER, PLAIN_INPUT } from './shared/input-attributes';
import { titleInputSize } from '../common/input-size';

// One knowledge note: its title, description and Markdown body, saved as the
// user types. Built-in notes keep a fixed title and cannot be deleted.

export interface NoteItem {
  id: string;
  title: string;
  always_load_role?: string | null;
}

export type LeaveGuard = () => Promise<boolean>;

export interface KnowledgeDetailPageProps {
  item: NoteItem;
  reloadToken?: number;
  onBack: () => void;
  onChanged: (document: MemoryDocument | null) => void;
  modelBannerProps: { ready: boolean; onNavigateToModel: () => void };
  onOpenMemoryDir?: () => void;
  autoFocusName?: boolean;
  onAutoFocusConsumed?: () => void;
  registerBeforeLeave: (guard: LeaveGuard) => () => void;
}

const DESCRIPTION_LIMIT = 300;
const BODY_LIMIT = 20000;

const BUILTIN_DESCRIPTION: Record<string, 'library.aboutMeExcerpt' | 'library.businessFaqExcerpt'> = {
  about_me: 'library.aboutMeExcerpt',
  business_faq: 'library.businessFaqExcerpt',
};


export function KnowledgeDetailPage(props: KnowledgeDetailPageProps) {
  const latest = useRef(props);
  latest.current = props;
  const [controller] = useState(
    () => new KnowledgeNoteController(() => ({ onChanged: latest.current.onChanged, onBack: latest.current.onBack })),
  );
  const note = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const titleRef = useRef<HTMLInputElement>(null);
  const builtinRole = props.item.always_load_role ?? null;

  useLayoutEffect(() => controller.show(props.item.id), [controller, props.item.id]);
  const { registerBeforeLeave } = props;
  useLayoutEffect(() => registerBeforeLeave(() => controller.mayLeave()), [controller, registerBeforeLeave]);
  useEffect(() => () => controller.close(), [controller]);

  useEffect(() => {
    if ((props.reloadToken ?? 0) > 0) void controller.revalidate();
  }, [controller, props.reloadToken]);

  useBridgeEvent('memory-changed', (payload) => {
    const knowledgeScope = payload.scope === 'knowledge';
    const knowledgeChanged = payload.knowledgeChanged ?? payload.assetsChanged !== true;
    if (!payload.scope || (knowledgeScope && knowledgeChanged)) void controller.revalidate();
    if (knowledgeScope && payload.assetsChanged === true) controller.raiseAssetRefresh();
  });

  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState !== 'visible') return;
      void controller.revalidate();
      controller.raiseAssetRefresh();
    };
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 's') {
        event.preventDefault();
        void controller.flush();
      }
    };
    window.addEventListener('focus', onVisible);
    document.addEventListener('visibilitychange', onVisible);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('focus', onVisible);
      document.removeEventListener('visibilitychange', onVisible);
      window.removeEventListener('keydown', onKey);
    };
  }, [controller]);

  useEffect(() => {
    if (note.loading || !props.autoFocusName) return;
    titleRef.current?.focus();
    titleRef.current?.select();
    latest.current.onAutoFocusConsumed?.();
  }, [note.loading, props.autoFocusName]);

  useEffect(() => setConfirmingDelete(false), [props.item.id]);

  const back = async () => {
    if (await controller.mayLeave()) latest.current.onBack();
  };

  const pressDelete = async () => {
    if (!confirmingDelete) {
      setConfirmingDelete(true);
      return;
    }
    if ((await controller.deleteNote()) === 'failed') setConfirmingDelete(false);
  };

  if (note.loadError !== null) {
    return <p className="memory-load-error">{t('memory.detail.loadFailedWithMessage', { message: note.loadError })}</p>;
  }
  if (note.loading) return <p className="memory-loading">{t('memory.center.loading')}</p>;

  const { copy, conflict } = note;
  const title =
    builtinRole === 'business_faq' ? t('library.businessFaqTitle') : builtinRole ? props.item.title : null;
  const builtinDescription = builtinRole ? BUILTIN_DESCRIPTION[builtinRole] : undefined;
  return (
    <div className="knowledge-detail" data-note-id={note.currentId ?? ''}>
      <header className="knowledge-detail-bar">
        <LibraryBackButton onClick={() => void back()} />
        {title !== null ? (
          <h2 className="knowledge-title">{title}</h2>
        ) : (
          <input
            {...PLAIN_INPUT}
            {...NO_PASSWORD_MANAGER}
            ref={titleRef}
            className={note.nameError ? 'knowledge-title-input invalid' : 'knowledge-title-input'}
            aria-label={t('memory.detail.titleAria')}
            aria-invalid={note.nameError !== null}
            placeholder={t('memory.detail.namePlaceholder')}
            maxLength={100}
            size={titleInputSize(copy.name, 4)}
            value={copy.name}
            onChange={(event) => controller.edit({ name: event.target.value })}
            onKeyDown={(event) => {
              if (event.key === 'Enter' && !event.nativeEvent.isComposing) event.currentTarget.blur();
            }}
          />
        )}
        <div className="knowledge-detail-actions">
          {conflict ? (
            <span className="knowledge-conflict-tag">{t('memory.detail.conflictMessage')}</span>
          ) : note.status !== 'idle' ? (
            <span className="knowledge-save-status">{note.status === 'saving' ? t('memory.saving') : t('memory.saved')}</span>
          ) : null}
          {!builtinRole && (
            <button
              type="button"
              className={confirmingDelete ? 'knowledge-delete confirming' : 'knowledge-delete'}
              aria-label={confirmingDelete ? t('memory.detail.confirmDelete') : t('memory.detail.deleteContent')}
              title={t('memory.detail.deleteContent')}
              disabled={note.status === 'saving'}
              onClick={() => void pressDelete()}
            >
              <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
                <path d="M2 4h10M5 4V2h4v2M3.5 4l.5 8h6l.5-8" fill="none" stroke="currentColor" />
              </svg>
              {confirmingDelete && <span>{t('memory.detail.confirmDelete')}</span>}
            </button>
          )}
          {props.onOpenMemoryDir && (
            <button type="button" className="button-secondary" onClick={props.onOpenMemoryDir}>
              {t('common.openDirectory')}
            </button>
          )}
        </div>
      </header>
      {conflict && (
        <div className="memory-conflict-bar" role="alert">
          <span>{conflict.kind === 'changed' ? t('memory.detail.conflictChanged') : t('memory.detail.conflictMissing')}</span>
          <div className="memory-conflict-actions">
            {conflict.kind === 'changed' ? (
              <>
                <button type="button" className="button-secondary" onClick={() => void controller.useDiskVersion()}>
                  {t('memory.detail.useDiskVersion')}
                </button>
                <button type="button" className="button-primary" onClick={() => void controller.keepMine()}>
                  {t('memory.detail.keepMyVersion')}
                </button>
              </>
            ) : (
              <>
                <button type="button" className="button-primary" onClick={() => void controller.restoreAsNew()}>
                  {t('memory.detail.restoreAsNew')}
                </button>
                <button type="button" className="button-secondary" onClick={() => controller.closeMissing()}>
                  {t('common.close')}
                </button>
              </>
            )}
          </div>
        </div>
      )}
      <div className="knowledge-detail-body">
        {!props.modelBannerProps.ready && (
          <LlmWarningCard
            title={t('ai.skills.noAdvancedModel')}
            subtitle={t('memory.center.knowledgeInactive')}
            onAction={props.modelBannerProps.onNavigateToModel}
          />
        )}
        {note.nameError && (
          <p className="knowledge-name-error" role="alert">
            {note.nameError}
          </p>
        )}
        {note.statusText && !conflict && (
          <p className="knowledge-status-text" role="status">
            {note.statusText}
          </p>
        )}
        {builtinDescription ? (
          <p className="knowledge-builtin-description">{t(builtinDescription)}</p>
        ) : (
          <>
            <GrowingTextArea
              className="knowledge-description"
              value={copy.usage}
              placeholder={t('memory.detail.descriptionPlaceholder')}
              onChange={(usage) => controller.edit({ usage })}
            />
            {copy.usage.length > DESCRIPTION_LIMIT && (
              <p className="memory-counter over">
                {copy.usage.length}/{DESCRIPTION_LIMIT}
              </p>
            )}
          </>
        )}
        <MarkdownEditor
          editorKey={note.editorKey}
          initialValue={note.editorContent}
          assetMode="knowledge"
          className="knowledge-body-editor"
          assetRefreshToken={note.assetRefreshToken}
          onChange={(content) => controller.edit({ content })}
          onInputActivity={() => controller.inputActivity()}
          onInputSettled={() => controller.clearFlux()}
          onBlur={() => void controller.flush()}
        />
        {copy.content.length > BODY_LIMIT && (
          <p className="memory-counter over">
            {copy.content.length}/{BODY_LIMIT}
          </p>
        )}
      </div>
    </div>
  );
}
