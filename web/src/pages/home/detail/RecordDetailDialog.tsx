import { useEffect, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import type { TranscriptionOutputDetail, TranscriptionRecord } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';
import { isAssistantRecord, screenshotPaths, voiceInstruction } from '../record-fields';
import { AgentRunTimeline } from './AgentRunTimeline';
import { AttachmentCard } from './AttachmentCard';
import { dictationBlocks, usageRow } from './record-detail';
import { ScreenshotThumb } from './Screenshots';
import './detail.css';

const number = new Intl.NumberFormat('en-US');
const credits = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 2 });

type DetailState = 'idle' | 'loading' | 'loaded' | 'error';

function UsageLine({ record }: { record: TranscriptionRecord }) {
  const row = usageRow(record);
  if (!row) return null;
  return (
    <div className="detail-usage">
      {row.entries.map((entry) => (
        <span key={entry.label} title={entry.tooltip}>
          {t(entry.label)} {entry.text}
        </span>
      ))}
      {row.tokens && (
        <span>
          {t('transcription.history.inputTokensLabel')} {number.format(row.tokens.input)} {t('transcription.history.tokensSuffix')} ·{' '}
          {t('transcription.history.outputTokensLabel')} {number.format(row.tokens.output)} {t('transcription.history.tokensSuffix')}
        </span>
      )}
      {row.credits !== null && (
        <span>
          {credits.format(row.credits)} {t('transcription.history.creditsSuffix')}
        </span>
      )}
    </div>
  );
}

// Loads the output detail of an assistant record again whenever its summary changes.
function useOutputDetail(record: TranscriptionRecord): [TranscriptionOutputDetail | null, DetailState] {
  const [detail, setDetail] = useState<TranscriptionOutputDetail | null>(null);
  const [state, setState] = useState<DetailState>('idle');
  const summary = isAssistantRecord(record) ? record.output_summary : null;
  const version = summary ? `${summary.schema_version ?? ''}/${summary.detail_state ?? ''}` : null;
  useEffect(() => {
    setDetail(null);
    if (version === null) {
      setState('idle');
      return undefined;
    }
    let cancelled = false;
    setState('loading');
    invoke('get_transcription_output_detail', { recordId: record.id }).then(
      (answer) => {
        if (cancelled) return;
        setDetail(answer);
        setState(answer ? 'loaded' : 'error');
      },
      (error: unknown) => {
        if (cancelled) return;
        console.error('[History] output detail not loaded:', error);
        setState('error');
      },
    );
    return () => {
      cancelled = true;
    };
  }, [record.id, version]);
  return [detail, state];
}

function AssistantDetail({ record, onPreview }: { record: TranscriptionRecord; onPreview: (path: string) => void }) {
  const [detail, state] = useOutputDetail(record);
  const instruction = voiceInstruction(record);
  const screenshots = screenshotPaths(record);
  const generated = state === 'loaded' && typeof detail?.generated_text === 'string' ? detail.generated_text : record.text;
  // A failed run keeps its failure as the record's text: it is shown once, as the notice, and not as a reply.
  const failure = record.status === 'error' ? record.error_message || record.text : '';
  const reply = generated === failure ? '' : generated;
  const notice = (state === 'loaded' && detail?.user_notice) || failure;
  return (
    <>
      <section className="detail-section">
        <h3>{t('transcription.history.detailInputSection')}</h3>
        {instruction && (
          <div className="detail-block">
            <span className="detail-label">{t('transcription.history.voiceInstruction')}</span>
            <p>{instruction}</p>
          </div>
        )}
        {screenshots.length > 0 && (
          <div className="detail-block">
            <span className="detail-label">{t('transcription.history.referenceScreens')}</span>
            <div className="history-screenshots">
              {screenshots.map((path) => (
                <ScreenshotThumb key={path} path={path} onOpen={onPreview} />
              ))}
            </div>
          </div>
        )}
        {!instruction && screenshots.length === 0 && <p className="detail-muted">{t('transcription.history.inputContextUnavailable')}</p>}
      </section>
      <section className="detail-section">
        <h3>{t('transcription.history.generatedResult')}</h3>
        <p className="detail-text">{reply || t('transcription.history.outputReplyTextEmpty')}</p>
        {state === 'loaded' &&
          (detail?.attachments ?? []).map((attachment) => (
            <AttachmentCard key={attachment.asset_id} recordId={record.id} attachment={attachment} />
          ))}
        {state === 'loading' && <p className="detail-muted">{t('transcription.history.outputDetailLoading')}</p>}
        {state === 'error' && record.output_summary && <p className="detail-muted">{t('transcription.history.outputDetailUnavailable')}</p>}
        {notice && <p className="detail-warning">{notice}</p>}
        <UsageLine record={record} />
      </section>
      {record.agent_run_id && <AgentRunTimeline key={record.agent_run_id} runId={record.agent_run_id} finalReply={reply} onScreenshot={onPreview} />}
    </>
  );
}

// Every stage of a dictation's text, or an assistant request's input and reply.
export function RecordDetailDialog({
  record,
  onClose,
  onPreview,
}: {
  record: TranscriptionRecord;
  onClose: () => void;
  onPreview: (path: string) => void;
}) {
  return (
    <Modal title={t('transcription.history.viewText')} onClose={onClose} className="record-detail">
      {isAssistantRecord(record) ? (
        <AssistantDetail record={record} onPreview={onPreview} />
      ) : (
        <>
          {dictationBlocks(record).map((block) => (
            <div key={block.label} className="detail-block">
              <span className="detail-label">{t(block.label)}</span>
              {block.status ? (
                <>
                  <p className="detail-text">{t(block.status[0])}</p>
                  <p className="detail-muted">{t(block.status[1])}</p>
                </>
              ) : (
                <p className="detail-text">{block.text}</p>
              )}
            </div>
          ))}
          <UsageLine record={record} />
        </>
      )}
    </Modal>
  );
}
