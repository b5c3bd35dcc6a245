import { memo, useEffect, useState } from 'react';
import type { TranscriptionRecord } from '../../bridge/native.generated';
import { t, type TranslationKey } from '../../i18n/translate';
import { Icon, ICON_PATHS } from '../../shell/LineIcon';
import { ScreenshotThumb } from './detail/Screenshots';
import { isAssistantRecord, recordStatus, screenshotPaths, voiceInstruction } from './record-fields';
import { CardMenu } from './CardMenu';

// What a dictation's card says in place of a text it does not have.
const STATUS_TEXTS: Record<string, [TranslationKey, TranslationKey]> = {
  empty: ['transcription.history.emptyVoiceInput', 'transcription.history.emptyVoiceInputHint'],
  error: ['transcription.history.errorVoiceInput', 'transcription.history.errorVoiceInputHint'],
};
const COPIED_MS = 1500;

function clockTime(timestampSeconds: number): string {
  const date = new Date(timestampSeconds * 1000);
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

export interface RecordCardActions {
  playingId: string | null;
  retryingId: string | null;
  onPlay: (record: TranscriptionRecord) => void;
  onRetry: (record: TranscriptionRecord) => void;
  onDelete: (record: TranscriptionRecord) => void;
  onOpen: (record: TranscriptionRecord) => void;
  onPreview: (path: string) => void;
}

interface RecordCardProps {
  record: TranscriptionRecord;
  actions: RecordCardActions;
  // Where the card stands in the list, which holds only the cards near the view.
  position: number;
  setSize: number;
}

export const RecordCard = memo(function RecordCard({ record, actions, position, setSize }: RecordCardProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const assistant = isAssistantRecord(record);
  const status = recordStatus(record);
  const processing = status === 'processing';
  const retrying = actions.retryingId === record.id;
  const hasAudio = record.audio_file.trim() !== '';
  const dictationWithoutText = !assistant && ['empty', 'error', 'cancelled'].includes(status);
  const clickable = !processing && !(!assistant && status === 'error');
  const instruction = voiceInstruction(record);
  const screenshots = assistant ? screenshotPaths(record) : [];

  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = () => {
    navigator.clipboard.writeText(record.text).then(
      () => setCopied(true),
      (error: unknown) => console.error('[History] copy failed:', error),
    );
  };

  const classes = ['history-card'];
  if (status === 'error') classes.push('error-card');
  if (!assistant && status === 'error') classes.push('voice-input-error-card');
  if (status === 'empty') classes.push('empty-card');
  if (processing) classes.push('processing-card');
  if (retrying) classes.push('retrying');
  if (assistant) classes.push('assistant-card');
  if (status === 'cancelled') classes.push('cancelled-card');
  if (clickable) classes.push('clickable-card');
  if (actions.playingId === record.id) classes.push('playing');

  let body;
  if (processing) {
    body = <p className="history-text">{t('transcription.history.processing')}</p>;
  } else if (!assistant && retrying && (status === 'cancelled' || STATUS_TEXTS[status])) {
    body = <p className="history-text">{t('transcription.history.retryingVoiceInput')}</p>;
  } else if (!assistant && status === 'cancelled') {
    body = (
      <p className="history-text">
        {t('transcription.history.cancelledVoiceInput')}{' '}
        <button
          type="button"
          className="history-inline-retry"
          disabled={actions.retryingId !== null}
          onClick={(event) => {
            event.stopPropagation();
            actions.onRetry(record);
          }}
        >
          {t('transcription.history.cancelledVoiceInputRetry')}
        </button>
      </p>
    );
  } else if (!assistant && STATUS_TEXTS[status]) {
    const [title, hint] = STATUS_TEXTS[status];
    body = (
      <>
        <p className="history-text">{t(title)}</p>
        <p className="history-hint">{t(hint)}</p>
      </>
    );
  } else {
    body = <p className="history-text">{record.text}</p>;
  }

  return (
    <article
      className={classes.join(' ')}
      data-record-id={record.id}
      aria-posinset={position}
      aria-setsize={setSize}
      onClick={() => clickable && actions.onOpen(record)}
      onMouseLeave={() => setMenuOpen(false)}
    >
      {body}
      {(instruction || screenshots.length > 0) && (
        <blockquote className="history-quote">
          {instruction && <p>{instruction}</p>}
          {screenshots.length > 0 && (
            <div className="history-screenshots">
              {screenshots.map((path) => (
                <ScreenshotThumb key={path} path={path} onOpen={actions.onPreview} />
              ))}
            </div>
          )}
        </blockquote>
      )}
      <footer className="history-footer">
        <span>{clockTime(record.timestamp)}</span>
        <span>{t(assistant ? 'transcription.history.tabVoiceAssistant' : 'transcription.history.tabVoiceInput')}</span>
        {processing && <span className="history-pill">{t('transcription.history.processingStatus')}</span>}
        <span className="history-actions" onClick={(event) => event.stopPropagation()}>
          <span className="history-action-wrap">
            {copied && <span className="history-copied">{t('common.copied')}</span>}
            <button type="button" title={t('transcription.history.copyText')} aria-label={t('transcription.history.copyText')}
              disabled={processing || dictationWithoutText} onClick={copy}>
              <Icon path="M4.5 4.5V2.5h7v7h-2M2.5 4.5h7v7h-7z" />
            </button>
          </span>
          <button type="button" title={t('transcription.history.deleteRecord')} aria-label={t('transcription.history.deleteRecord')}
            onClick={() => actions.onDelete(record)}>
            <Icon path={ICON_PATHS.trash} />
          </button>
          <CardMenu open={menuOpen} setOpen={setMenuOpen} items={[
            hasAudio && {
              label: t('transcription.history.playRecording'),
              icon: actions.playingId === record.id ? 'M4 4h6v6H4z' : 'M4.5 3l6 4-6 4z',
              onChoose: () => actions.onPlay(record),
            },
            !assistant && !processing && hasAudio && {
              label: t('transcription.history.retryTranscription'),
              icon: 'M11.5 7a4.5 4.5 0 1 1-1.3-3.2M11.5 2v2.5H9',
              onChoose: () => actions.onRetry(record),
            },
            !processing && {
              label: t('transcription.history.viewText'),
              icon: 'M2 7s2-4 5-4 5 4 5 4-2 4-5 4-5-4-5-4zM7 8.5a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3z',
              onChoose: () => actions.onOpen(record),
            },
          ]} />
        </span>
      </footer>
    </article>
  );
});
