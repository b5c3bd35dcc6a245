import { t } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';

// Asked once, before Total Recall first captures anything. Screen capture needs
// no permission on this desktop, so the permission shows as granted.
export function EnableDialog({ onConfirm, onClose }: { onConfirm: () => void; onClose: () => void }) {
  return (
    <Modal onClose={onClose} closeButton={false} className="recall-enable-dialog">
      <div className="recall-dialog-icon" aria-hidden="true">◎</div>
      <h2>{t('home.recallEnable.title')}</h2>
      <p className="recall-dialog-description">{t('home.recallEnable.desc')}</p>
      <div className="recall-warning">
        <strong>{t('home.recallEnable.betaWarningTitle')}</strong>
        <span>{t('home.recallEnable.betaWarningDesc')}</span>
      </div>
      <div className="recall-permission">
        <div>
          <strong>{t('home.recallEnable.permissionTitle')}</strong>
          <span>{t('home.recallEnable.permissionDesc')}</span>
        </div>
        <span className="recall-permission-granted">✓ {t('home.recallEnable.permissionGranted')}</span>
      </div>
      <footer className="modal-footer">
        <button type="button" className="button-secondary" onClick={onClose}>
          {t('home.recallEnable.later')}
        </button>
        <button type="button" className="button-primary" onClick={onConfirm}>
          {t('home.recallEnable.confirm')}
        </button>
      </footer>
    </Modal>
  );
}
