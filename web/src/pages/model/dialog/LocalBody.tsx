import { useEffect, useState } from 'react';
import { errorText, invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { Icon, ICON_PATHS } from '../../../shell/LineIcon';
import { LOCAL_MODEL_MB, LOCAL_MODEL_TYPE } from '../local-model';
import { asrOf } from '../providers/asr-table';
import { isSignedIn } from '../providers/signed-in';
import { setDefaultAsr } from './asr-form';
import { CurrentBadge, ModelCard, openLink } from './ModelCards';
import type { DialogContext } from './ProviderDialog';
import { SpeedTest } from './SpeedTest';

const QUANTIZED_HELP = 'https://orvane.app/help/quantized-model';
const FALLBACK_FOLDER = 'models/sensevoice-small';

// The local model's body: download, pause, resume, cancel, retry; once ready the folder, delete and the default choice.
export function LocalBody({ ctx }: { ctx: DialogContext }) {
  const { state, download, pause, cancel, remove } = ctx.local;
  const [folder, setFolder] = useState('');
  const [confirming, setConfirming] = useState(false);
  const [deleteError, setDeleteError] = useState('');
  const provider = asrOf(ctx.config).provider;
  const isDefault = !provider || provider === 'local';

  useEffect(() => {
    invoke('get_model_directory', { modelType: LOCAL_MODEL_TYPE })
      .then(setFolder)
      .catch(() => setFolder(FALLBACK_FOLDER));
  }, []);

  const confirmDelete = async () => {
    try {
      await remove();
    } catch (error) {
      setDeleteError(typeof error === 'string' || error instanceof Error ? errorText(error) : t('providerDialog.deleteFailed'));
      return;
    }
    setConfirming(false);
    if (isDefault) ctx.onSelectAsr(isSignedIn(ctx.config) ? 'orvane_member' : '');
  };

  const mb = Math.round((LOCAL_MODEL_MB * state.pct) / 100);
  return (
    <div className="dialog-form">
      <div className="info-box">
        <span aria-hidden="true">⬢</span>
        <div>
          <strong>{t('model.localModel')}</strong>
          <div className="setting-row-hint">{t('model.offlineRecognition')}</div>
        </div>
      </div>
      {state.status === 'none' && (
        <>
          <button type="button" className="button-primary" onClick={() => void download('model-page')}>⤓ {t('providerDialog.downloadModel')}</button>
          <p className="setting-row-hint">{t('providerDialog.downloadHint')}</p>
        </>
      )}
      {(state.status === 'downloading' || state.status === 'paused') && (
        <div className="download-card">
          <header className="speed-test-header">
            <span>{state.status === 'paused' ? `⏸ ${t('model.localDownloadPaused')}` : <><span className="spinner" aria-hidden="true" />{t('providerDialog.downloadingNow')}</>}</span>
            <span className="byte-counter">{mb} / {LOCAL_MODEL_MB} MB</span>
          </header>
          <div className={state.status === 'paused' ? 'progress-bar paused' : 'progress-bar'} role="progressbar" aria-valuenow={Math.round(state.pct)}>
            <div className="progress-fill" style={{ width: `${state.pct}%` }} />
          </div>
          <footer className="download-foot">
            <span className="setting-row-hint">{t('providerDialog.downloadBackground')}</span>
            {state.status === 'paused' ? (
              <button type="button" className="button-secondary" onClick={() => void download('model-page')}>{t('providerDialog.resume')}</button>
            ) : (
              <button type="button" className="button-secondary" onClick={() => void pause()}>{t('providerDialog.pause')}</button>
            )}
            <button type="button" className="button-secondary" onClick={() => void cancel()}>{t('common.cancel')}</button>
          </footer>
        </div>
      )}
      {state.status === 'error' && (
        <div className="download-card error">
          <p className="error-text">⚠ {t('providerDialog.downloadFailed')}</p>
          <button type="button" className="button-secondary" onClick={() => void download('model-page')}>
            {t('settings.modelService.localRetryDownload', { progress: Math.round(state.pct) })}
          </button>
        </div>
      )}
      {state.status === 'ready' && (
        <>
          <div className="field-label">{t('providerDialog.modelPath')}</div>
          <div className="path-row">
            <input className="text-input" readOnly value={folder} aria-label={t('providerDialog.modelPath')} />
            <button type="button" className="button-secondary"
              onClick={() => void invoke('open_model_directory').catch((error: unknown) => console.error('[LocalModel] Failed to open folder:', error))}>
              {t('common.openDirectory')}
            </button>
          </div>
          <button type="button" className="link-button" onClick={() => setConfirming(true)}>
            <Icon path={ICON_PATHS.trash} /> {t('providerDialog.deleteModel')}
          </button>
          {confirming && (
            <div className="confirm-box" role="alertdialog">
              <p>{isDefault ? t('providerDialog.deleteDefaultWarning') : t('providerDialog.deleteWarning')}</p>
              {deleteError && <p className="modal-error">{deleteError}</p>}
              <div className="modal-footer">
                <button type="button" className="button-primary" onClick={() => void confirmDelete()}>{t('providerDialog.confirmDelete')}</button>
                <button type="button" className="button-secondary" onClick={() => {
                  setConfirming(false);
                  setDeleteError('');
                }}>{t('common.cancel')}</button>
              </div>
            </div>
          )}
          <div className="field-label">{t('providerDialog.models')}</div>
          <p className="setting-row-hint">
            {t('providerDialog.quantizedHint')}{' '}
            <button type="button" className="link-button" onClick={() => void openLink(QUANTIZED_HELP)}>{t('providerDialog.quantizedLink')}</button>
          </p>
          <ModelCard model={{ id: 'sensevoice-small', name: 'SenseVoice Small', recommended: true }} highlighted={isDefault}>
            {isDefault ? <CurrentBadge label={t('providerDialog.currentlyUsed')} /> : (
              <button type="button" className="button-secondary"
                onClick={() => void ctx.editor.applyNow(setDefaultAsr(ctx.editor.latest(), 'local', ctx.form, [], 'sensevoice-small'))}>
                {t('providerDialog.setDefault')}
              </button>
            )}
          </ModelCard>
          <SpeedTest providerId="local" models={[]} currentModel={undefined} footer={t('settings.modelService.providedBy', { provider: 'SenseVoice Small' })}
            saveForm={() => Promise.resolve(ctx.editor.latest())} />
        </>
      )}
    </div>
  );
}
