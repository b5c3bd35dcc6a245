import { useEffect } from 'react';
import type { CommandResult } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import type { DownloadStatus } from './AboutSection';
import { formatSize, percent, type UpdateProgress } from './update-progress';

export type FoundUpdate = NonNullable<CommandResult<'check_for_update'>>;

function shownDate(date: string | null): string | null {
  if (!date) return null;
  const parsed = new Date(date);
  return Number.isNaN(parsed.getTime()) ? null : parsed.toLocaleDateString('zh-CN');
}

// The new version's notes and its download, inside the about section.
export function UpdateDialog({
  update,
  status,
  progress,
  onInstall,
  onClose,
}: {
  update: FoundUpdate;
  status: DownloadStatus;
  progress: UpdateProgress;
  onInstall: () => void;
  onClose: () => void;
}) {
  useEffect(() => console.log(`[About] Update dialog shown: v${update.version}`), [update.version]);
  const pct = percent(progress);
  const date = shownDate(update.date);
  return (
    <div className="update-dialog" role="dialog" aria-label={t('about.newVersion')}>
      <header className="modal-header">
        <h2>{t('about.newVersion')}</h2>
        <button type="button" className="modal-close" aria-label={t('common.close')} onClick={onClose}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' && event.key !== ' ') return;
            // Handled here, so the key does not also press what takes focus after the dialog.
            event.preventDefault();
            onClose();
          }}>×</button>
      </header>
      <div className="update-version">v{update.version}</div>
      {date && <div className="setting-row-hint">{date}</div>}
      <div className="update-notes">
        {(update.body ?? '').split('\n').map((line, index) => (line.trim() ? <p key={index}>{line}</p> : <div key={index} className="update-gap" />))}
      </div>
      {status === 'downloading' && (
        <div className="update-progress">
          <div className="progress-bar"><div className="progress-fill" style={{ width: `${pct}%` }} /></div>
          <span>{formatSize(progress.downloaded)} / {formatSize(progress.total)} ({pct}%)</span>
        </div>
      )}
      {status === 'installing' && <div className="about-status"><span className="spinner" aria-hidden="true" />{t('about.installing')}</div>}
      {status === 'idle' && (
        <div className="modal-footer">
          <button type="button" className="button-secondary" onClick={onClose}>{t('about.remindLater')}</button>
          <button type="button" className="button-primary" onClick={onInstall}>{t('about.updateNow')}</button>
        </div>
      )}
    </div>
  );
}
