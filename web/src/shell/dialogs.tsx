import { useRef, useState } from 'react';
import { t } from '../i18n/translate';
import logo from '../assets/logo.png';
import userGroupFallback from '../assets/usergroup.jpg';
import { useLayer } from './layers';
import { MAKER_LINKS } from './links';

export function UpdateToast({ version, onClose, onGoToUpdate }: { version: string; onClose: () => void; onGoToUpdate: () => void }) {
  return (
    <div className="update-toast" role="status">
      <div className="update-toast-header">
        <strong>{t('about.newVersion')}</strong>
        <button type="button" aria-label={t('common.close')} onClick={onClose}>×</button>
      </div>
      <p>{`v${version} ${t('about.updateAvailable')}`}</p>
      <button type="button" className="button-primary" onClick={onGoToUpdate}>{t('about.goToUpdate')}</button>
    </div>
  );
}

// Addresses that have loaded once in this window show at once the next time.
const loadedImages = new Set<string>();

export function useCachedImage(address: string, fallback: string) {
  const [src, setSrc] = useState(address);
  const [isLoaded, setLoaded] = useState(loadedImages.has(address));
  return {
    src,
    isLoaded,
    onLoad: () => {
      loadedImages.add(src);
      setLoaded(true);
    },
    onError: () => {
      setSrc(fallback);
      setLoaded(true);
    },
  };
}

export function ContactDialog({ onClose }: { onClose: () => void }) {
  const image = useCachedImage(MAKER_LINKS.communityQr, userGroupFallback);
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog);
  return (
    <div className="contact-dialog-backdrop" onClick={onClose}>
      <div ref={dialog} className="contact-dialog" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <div className="contact-dialog-header">
          <h2>{t('contact.title')}</h2>
          <button type="button" aria-label={t('common.close')} onClick={onClose}>×</button>
        </div>
        {!image.isLoaded && <div className="contact-qr-skeleton" />}
        <img className={image.isLoaded ? 'contact-qr' : 'contact-qr loading'} src={image.src} alt={t('contact.communityQr')}
          onLoad={image.onLoad} onError={image.onError} />
        <p>{t('contact.scanHint')}</p>
      </div>
    </div>
  );
}

const WHATS_NEW_FEATURES = [
  ['home.whatsNew.feature1Title', 'home.whatsNew.feature1Desc'],
  ['home.whatsNew.feature2Title', 'home.whatsNew.feature2Desc'],
  ['home.whatsNew.feature3Title', 'home.whatsNew.feature3Desc'],
] as const;

export function WhatsNewDialog({ onClose }: { onClose: () => void }) {
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog, { onEscape: onClose });

  return (
    <div className="whats-new-backdrop" onClick={onClose}>
      <div ref={dialog} className="whats-new-dialog" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <button type="button" className="whats-new-close" aria-label={t('home.hotkey.closeModal')} onClick={onClose}>×</button>
        <img src={logo} alt="" width={48} height={48} />
        <h2>{t('home.whatsNew.title')}</h2>
        <p>{t('home.whatsNew.subtitle')}</p>
        <ul>
          {WHATS_NEW_FEATURES.map(([title, description]) => (
            <li key={title}>
              <strong>{t(title)}</strong>
              <span>{t(description)}</span>
            </li>
          ))}
        </ul>
        <button type="button" className="button-primary" onClick={onClose}>{t('home.whatsNew.cta')}</button>
      </div>
    </div>
  );
}
