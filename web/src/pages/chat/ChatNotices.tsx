import { useState } from 'react';
import type { MemoryDocument } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { Icon, ICON_PATHS } from '../../shell/LineIcon';
import { Modal } from '../../shell/Modal';
import { customLlm, llmProvider } from '../model/providers/llm-table';
import { approvalValue, type ChatRunError, type PendingApproval } from './chat-state';
import { ChatMarkdown } from './ChatMarkdown';
import type { KnowledgeLinkTarget } from './links';

function copyLines(lines: string[]) {
  navigator.clipboard.writeText(lines.join('\n')).catch((error: unknown) => console.error('[ChatPage] Failed to copy error information:', error));
}

// Shown while the last session load failed; no close button.
export function LoadErrorBanner({ message }: { message: string }) {
  const title = t('chat.loadFailedTitle');
  return (
    <div className="chat-load-error" role="alert">
      <Icon path={ICON_PATHS.alert} />
      <div>
        <strong>{title}</strong>
        <p>{message}</p>
      </div>
      <span className="chat-code-chip">SESSION</span>
      <button type="button" className="button-secondary" onClick={() => copyLines([`${title} [SESSION]`, message])}>{t('chat.copyError')}</button>
    </div>
  );
}

function providerName(config: AppConfig, id: string): string {
  return customLlm(config, id)?.name || llmProvider(id)?.name || id;
}

export function RunErrorNotice({ error, config, retryDisabled, onRetry, onDismiss }: {
  error: ChatRunError;
  config: AppConfig;
  retryDisabled: boolean;
  onRetry: () => void;
  onDismiss: () => void;
}) {
  // The class's own text leads; the provider's words are only its detail.
  const detail = error.detail && error.detail !== error.message ? `${t('chat.errorDetail')} ${error.detail}` : '';
  const origin = [error.providerId ? providerName(config, error.providerId) : '', error.modelId ?? ''].filter(Boolean).join(' · ');
  return (
    <div className="chat-run-error" role="alert" aria-live="assertive">
      <Icon path={ICON_PATHS.alert} />
      <div className="chat-run-error-text">
        <strong>{error.message}</strong>
        {detail && <span className="chat-run-error-detail">{detail}</span>}
        {origin && <span>{origin}</span>}
      </div>
      <button type="button" className="button-secondary" onClick={() => copyLines([error.message, detail, origin].filter(Boolean))}>{t('chat.copyError')}</button>
      {error.retryable && <button type="button" className="button-primary" disabled={retryDisabled} onClick={onRetry}>{t('common.retry')}</button>}
      <button type="button" className="modal-close" aria-label={t('chat.dismissError')} title={t('chat.dismissError')} onClick={onDismiss}>×</button>
    </div>
  );
}

const APPROVAL_GROUPS: Record<string, { label: Parameters<typeof t>[0]; icon: string }> = {
  shell: { label: 'chat.approvalTools.terminal', icon: ICON_PATHS.terminal },
  read_file: { label: 'chat.approvalTools.files', icon: ICON_PATHS.file },
  write_file: { label: 'chat.approvalTools.files', icon: ICON_PATHS.file },
  edit_file: { label: 'chat.approvalTools.files', icon: ICON_PATHS.file },
  delete_file: { label: 'chat.approvalTools.files', icon: ICON_PATHS.file },
  clipboard: { label: 'chat.approvalTools.clipboard', icon: ICON_PATHS.clipboard },
  http_request: { label: 'chat.approvalTools.network', icon: ICON_PATHS.globe },
  open_url: { label: 'chat.approvalTools.network', icon: ICON_PATHS.globe },
};
const OTHER_APPROVAL = { label: 'chat.approvalTools.action', icon: ICON_PATHS.wrench } as const;

// Takes the composer's place while a tool call waits for consent.
export function ApprovalCard({ approval, inFlight, onAnswer }: { approval: PendingApproval; inFlight: boolean; onAnswer: (approved: boolean) => void }) {
  const [details, setDetails] = useState(false);
  const group = APPROVAL_GROUPS[approval.tool] ?? OTHER_APPROVAL;
  const args = approval.arguments;
  const justification = args !== null && typeof args === 'object' && typeof (args as { justification?: unknown }).justification === 'string'
    ? ((args as { justification: string }).justification.trim() || null) : null;
  return (
    <section className="chat-approval" aria-label={t('chat.approvalTitle')}>
      <header><Icon path={group.icon} /> {t(group.label)}</header>
      <p><strong>{t('chat.approvalQuestionPrefix')}</strong>{justification ?? t('chat.approvalFallback')}</p>
      <pre className="chat-approval-value">{approvalValue(args)}</pre>
      <button type="button" className="link-button" onClick={() => setDetails(!details)}>
        {t(details ? 'chat.approvalHideDetails' : 'chat.approvalShowDetails')}
      </button>
      {details && <pre className="chat-approval-details">{JSON.stringify(args, null, 2)}</pre>}
      <div className="chat-approval-actions">
        <button type="button" className="button-secondary" disabled={inFlight} onClick={() => onAnswer(false)}>{t('chat.reject')}</button>
        <button type="button" className="button-primary" disabled={inFlight} onClick={() => onAnswer(true)}>
          {inFlight && <span className="spinner" aria-hidden="true" />}{t('chat.approve')}
        </button>
      </div>
    </section>
  );
}

export type PreviewState =
  | { status: 'loading'; target: KnowledgeLinkTarget }
  | { status: 'loaded'; target: KnowledgeLinkTarget; file: MemoryDocument }
  | { status: 'error'; target: KnowledgeLinkTarget; message: string };

export function KnowledgePreview({ preview, onClose, onOpenEditor }: { preview: PreviewState; onClose: () => void; onOpenEditor: (id: string) => void }) {
  const title = (preview.status === 'loaded' && preview.file.meta.title) || preview.target.label || preview.target.identifier;
  return (
    <Modal onClose={onClose} className="chat-preview" closeButton={false}>
      <header className="chat-preview-header">
        <div>
          <span className="chat-preview-kicker">{t('chat.knowledgePreview.kicker')}</span>
          <h2>{title}</h2>
        </div>
        <button type="button" className="modal-close" aria-label={t('chat.knowledgePreview.close')} onClick={onClose}>×</button>
      </header>
      <div className="chat-preview-body">
        {preview.status === 'loading' && <p>{t('chat.knowledgePreview.loading')}</p>}
        {preview.status === 'error' && <p className="modal-error">{preview.message}</p>}
        {preview.status === 'loaded' && (
          <>
            {preview.file.meta.description && <p className="chat-preview-description">{preview.file.meta.description}</p>}
            {preview.file.content ? <ChatMarkdown text={preview.file.content} links={false} /> : <p>{t('chat.knowledgePreview.empty')}</p>}
          </>
        )}
      </div>
      {preview.status === 'loaded' && (
        <div className="modal-footer">
          <button type="button" className="button-primary" onClick={() => onOpenEditor(preview.file.meta.id)}>{t('chat.knowledgePreview.openEditor')}</button>
        </div>
      )}
    </Modal>
  );
}
