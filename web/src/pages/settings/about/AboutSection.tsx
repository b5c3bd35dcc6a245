import { useEffect, useRef, useState } from 'react';
import { invoke, listen } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import type { PendingUpdate } from '../../page-props';
import logo from '../../../assets/logo.png';
import { checkForUpdateManually } from '../../../shell/update-check';
import { ABOUT_LINKS } from './about-links';
import { UpdateDialog, type FoundUpdate } from './UpdateDialog';
import { addChunk, type UpdateProgress } from './update-progress';

type CheckStatus = 'idle' | 'checking' | 'up-to-date' | 'not-in-place' | 'error';
export type DownloadStatus = 'idle' | 'downloading' | 'installing';

const STATUS_SHOWN_MS = 3_000;
const RESTART_DELAY_MS = 1_000;

function openLink(url: string): void {
  invoke('plugin:shell|open', { path: url }).catch((error: unknown) => console.error('[About] Failed to open link:', error));
}

// The about section: version, update check, and the update's download and install.
export function AboutSection({
  pendingUpdate,
  onClearUpdate,
  forgetSignal,
}: {
  pendingUpdate: PendingUpdate | null;
  onClearUpdate: () => void;
  forgetSignal: number;
}) {
  const [version, setVersion] = useState('');
  const [check, setCheck] = useState<CheckStatus>('idle');
  const [found, setFound] = useState<FoundUpdate | null>(null);
  const [dialog, setDialog] = useState(false);
  const [download, setDownload] = useState<DownloadStatus>('idle');
  const [progress, setProgress] = useState<UpdateProgress>({ downloaded: 0, total: 0 });
  const [toast, setToast] = useState('');
  const running = useRef(false);
  const checking = useRef(false);

  useEffect(() => {
    invoke('plugin:app|version').then(setVersion).catch((error: unknown) => console.error('[About] Failed to read version:', error));
  }, []);
  useEffect(() => {
    if (pendingUpdate) setDialog(true);
  }, [pendingUpdate]);
  // The beta channel changed in the lab: what was found here belongs to the other channel.
  useEffect(() => {
    if (forgetSignal === 0) return;
    setFound(null);
    setDialog(false);
    setDownload('idle');
    setProgress({ downloaded: 0, total: 0 });
  }, [forgetSignal]);

  const later = (fn: () => void, ms: number) => setTimeout(fn, ms);

  const runCheck = async () => {
    if (checking.current) return;
    checking.current = true;
    setCheck('checking');
    try {
      const update = await checkForUpdateManually();
      if (update === 'not-in-place') {
        setCheck('not-in-place');
        later(() => setCheck('idle'), STATUS_SHOWN_MS);
      } else if (update) {
        setFound(update);
        setCheck('idle');
        setDialog(true);
      } else {
        setFound(null);
        setDialog(false);
        onClearUpdate();
        setCheck('up-to-date');
        later(() => setCheck('idle'), STATUS_SHOWN_MS);
      }
    } catch (error) {
      console.error('[About] Update check failed:', error);
      setCheck('error');
      later(() => setCheck('idle'), STATUS_SHOWN_MS);
    } finally {
      checking.current = false;
    }
  };

  const install = async () => {
    if (running.current) return;
    running.current = true;
    setDownload('downloading');
    let current: UpdateProgress = { downloaded: 0, total: 0 };
    setProgress(current);
    const unlisten = await listen('update-download-progress', (event) => {
      current = addChunk(current, event.payload.chunkLength, event.payload.contentLength);
      setProgress(current);
    });
    try {
      await invoke('download_and_install_update');
      setDownload('installing');
      later(() => void invoke('plugin:process|restart').catch((error: unknown) => console.error('[About] Restart failed:', error)), RESTART_DELAY_MS);
    } catch (error) {
      console.error('[About] Update download failed:', error);
      setDownload('idle');
      setProgress({ downloaded: 0, total: 0 });
      setToast(t('about.downloadFailed'));
      later(() => setToast(''), STATUS_SHOWN_MS);
    } finally {
      unlisten();
      running.current = false;
    }
  };

  const shown = found ?? pendingUpdate;
  return (
    <div className="about-section">
      <img className="about-logo" src={logo} alt="" />
      <h1 className="about-name">{t('app.name')}</h1>
      <div className="about-version-row">
        <span className="version-pill">v{version}</span>
        {check === 'idle' && (
          <button type="button" className="link-button" onClick={() => void runCheck()}>{t('about.checkUpdate')} ›</button>
        )}
        {check === 'checking' && <span className="about-status"><span className="spinner" aria-hidden="true" />{t('about.checking')}</span>}
        {check === 'up-to-date' && <span className="about-status">✓ {t('about.upToDate')}</span>}
        {check === 'not-in-place' && <span className="about-status">{t('about.notUpdatedInPlace')}</span>}
        {check === 'error' && <span className="about-status error-text">{t('about.checkFailed')}</span>}
      </div>
      <p className="about-tagline">“{t('app.tagline')}”</p>
      <footer className="about-footer">
        <div className="about-links">
          <button type="button" className="link-button" onClick={() => openLink(ABOUT_LINKS.website)}>{t('about.website')}</button>
          <span className="divider" />
          <button type="button" className="link-button" onClick={() => openLink(ABOUT_LINKS.privacy)}>{t('about.privacy')}</button>
          <span className="divider" />
          <button type="button" className="link-button" onClick={() => openLink(ABOUT_LINKS.terms)}>{t('about.terms')}</button>
        </div>
        <div className="setting-row-hint">{t('about.legal')}</div>
      </footer>
      {dialog && shown && (
        <UpdateDialog update={shown} status={download} progress={progress} onInstall={() => void install()}
          onClose={() => {
            setDialog(false);
            setDownload('idle');
            setProgress({ downloaded: 0, total: 0 });
          }} />
      )}
      {toast && <div className="about-toast" role="alert">{toast}</div>}
    </div>
  );
}
