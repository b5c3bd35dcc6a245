import { useEffect, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { availabilityText, isAvailable, isImage, sizeText, typeLabel, type OutputAttachment } from './attachments';

type Preview = { state: 'loading' } | { state: 'failed' } | { state: 'shown'; url: string };

function usePreview(recordId: string, attachment: OutputAttachment, wanted: boolean): Preview | null {
  const [preview, setPreview] = useState<Preview | null>(null);
  useEffect(() => {
    if (!wanted) return undefined;
    let cancelled = false;
    setPreview({ state: 'loading' });
    invoke('get_transcription_output_asset', { recordId, assetId: attachment.asset_id, variant: 'thumbnail' }).then(
      (answer) => {
        if (cancelled) return;
        const url = answer.data_url;
        setPreview(url.startsWith('data:image/') ? { state: 'shown', url } : { state: 'failed' });
      },
      () => !cancelled && setPreview({ state: 'failed' }),
    );
    return () => {
      cancelled = true;
    };
  }, [recordId, attachment.asset_id, wanted]);
  return preview;
}

export function AttachmentCard({ recordId, attachment }: { recordId: string; attachment: OutputAttachment }) {
  const available = isAvailable(attachment);
  const reason = availabilityText(attachment);
  const preview = usePreview(recordId, attachment, available && isImage(attachment) && attachment.previewable === true);
  const [revealing, setRevealing] = useState(false);
  const [revealFailed, setRevealFailed] = useState(false);
  const summary = [typeLabel(attachment), sizeText(attachment.size_bytes)].filter((part) => part !== '').join(' · ');

  const reveal = async () => {
    if (!available || revealing) return;
    setRevealing(true);
    setRevealFailed(false);
    try {
      await invoke('reveal_transcription_output_asset', { recordId, assetId: attachment.asset_id });
    } catch (error) {
      console.error('[History] attachment not revealed:', error);
      setRevealFailed(true);
    } finally {
      setRevealing(false);
    }
  };

  const name = attachment.display_name;
  return (
    <button
      type="button"
      className={available ? 'detail-attachment' : 'detail-attachment unavailable'}
      aria-label={
        available
          ? t('transcription.history.outputRevealAttachmentLabel', { name })
          : t('transcription.history.outputAttachmentUnavailableLabel', { name, reason: reason ? t(reason) : '' })
      }
      onClick={() => void reveal()}
    >
      {preview === null ? (
        <span className="detail-attachment-icon" aria-hidden="true">
          ▤
        </span>
      ) : preview.state === 'shown' ? (
        <img className="detail-attachment-preview" src={preview.url} alt="" />
      ) : (
        <span className="detail-muted">
          {t(preview.state === 'loading' ? 'transcription.history.outputPreviewLoading' : 'transcription.history.outputPreviewFailed')}
        </span>
      )}
      <span className="detail-attachment-text">
        <strong>{name}</strong>
        <span>{summary}</span>
        {reason && <span className="detail-muted">{t(reason)}</span>}
        {available && (
          <span className="detail-muted">
            {t(revealing ? 'transcription.history.outputRevealLoading' : 'transcription.history.outputRevealAttachmentHint')}
          </span>
        )}
        {revealFailed && <span className="detail-warning">{t('transcription.history.outputRevealFailed')}</span>}
      </span>
    </button>
  );
}
