import { useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { t, type TranslationKey } from '../../i18n/translate';
import { Modal } from '../../shell/Modal';

const PREVIEW_CHARS = 80;

// Deletes a record (its text previewed) or a Total Recall episode (no text).
export function DeleteDialog({
  title,
  text,
  onCancel,
  onConfirm,
}: {
  title: TranslationKey;
  text: string | null;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const chars = Array.from(text ?? '');
  const preview = chars.length > PREVIEW_CHARS ? `${chars.slice(0, PREVIEW_CHARS).join('')}...` : text;
  return (
    <Modal title={t(title)} onClose={onCancel} closeButton={false} className="history-delete-dialog">
      {preview !== null && <p className="history-delete-preview">{preview}</p>}
      <p className="history-hint">{t('transcription.history.irreversible')}</p>
      <footer className="modal-footer">
        <button type="button" className="button-secondary" onClick={onCancel}>
          {t('common.cancel')}
        </button>
        <button type="button" className="button-danger" onClick={onConfirm}>
          {t('common.delete')}
        </button>
      </footer>
    </Modal>
  );
}


// Empties the history and Total Recall together; either failing keeps the dialog with its message.
export function ClearDialog({ onClose }: { onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const confirm = async () => {
    setError('');
    setBusy(true);
    const [history, recall] = await Promise.allSettled([invoke('clear_transcriptions'), invoke('clear_total_recall_events')]);
    let failed = false;
    if (history.status === 'fulfilled') {
      const result = history.value;
      if (result.partial_success) {
        console.error('[History] clear left scopes behind:', result.failed_scopes);
        failed = true;
      }
      window.dispatchEvent(new Event('transcriptions-cleared'));
    } else {
      console.error('[History] clear failed:', history.reason);
      failed = true;
    }
    if (recall.status === 'fulfilled') {
      window.dispatchEvent(new Event('total-recall-cleared'));
    } else {
      console.error('[History] Total Recall clear failed:', recall.reason);
      failed = true;
    }
    setBusy(false);
    if (failed) setError(t('transcription.history.clearFailed'));
    else onClose();
  };

  const h = (key: Parameters<typeof t>[0]) => <mark>{t(key)}</mark>;
  return (
    <Modal title={t('transcription.history.clearConfirmTitle')} onClose={onClose} busy={busy} className="history-clear-dialog">
      <p>
        {t('transcription.history.clearWarningPrefix')}
        <strong>{t('transcription.history.clearWarningBold')}</strong>
        {t('transcription.history.clearWarningMiddle')}
        <strong className="history-danger">{t('transcription.history.clearWarningDanger')}</strong>
        {t('transcription.history.clearWarningSuffix')}
      </p>
      <ul className="history-clear-info">
        <li>
          <strong>{t('transcription.history.dataIsValuable')}</strong>
          <span>
            {t('transcription.history.dataIsValuableDescPart1')}
            {h('transcription.history.dataIsValuableDescHighlight1')}
            {t('transcription.history.dataIsValuableDescPart2')}
            {h('transcription.history.dataIsValuableDescHighlight2')}
            {t('transcription.history.dataIsValuableDescPart3')}
            {h('transcription.history.dataIsValuableDescHighlight3')}
            {t('transcription.history.dataIsValuableDescPart4')}
          </span>
        </li>
        <li>
          <strong>{t('transcription.history.privacySafe')}</strong>
          <span>
            {t('transcription.history.privacySafeDescPrefix')}
            {h('transcription.history.privacySafeDescHighlight')}
            {t('transcription.history.privacySafeDescSuffix')}
          </span>
        </li>
      </ul>
      {error && (
        <p className="modal-error" role="alert">
          {error}
        </p>
      )}
      <footer className="modal-footer">
        <button type="button" className="button-secondary" disabled={busy} onClick={onClose}>
          {t('transcription.history.thinkAgain')}
        </button>
        <button type="button" className="button-danger" disabled={busy} onClick={() => void confirm()}>
          {t('transcription.history.confirmClear')}
        </button>
      </footer>
    </Modal>
  );
}
