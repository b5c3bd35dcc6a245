import { useEffect, useRef, useState } from 'react';
import { t } from '../i18n/translate';
import logo from '../assets/logo.png';
import { UsageGuideDialog } from '../pages/home/UsageGuideDialog';
import { useLayer } from './layers';
import { MAKER_LINKS } from './links';

export function UpdateToast({ version, onClose, onGoToUpdate }: { version: string; onClose: () => void; onGoToUpdate: () => void }) {
  useEffect(() => console.log(`[App] Update toast shown: v${version}`), [version]);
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
  // No packaged code stands in for the group's: offline, a text says so rather than an image nobody can scan.
  const image = useCachedImage(MAKER_LINKS.communityQr, '');
  const unavailable = image.isLoaded && image.src === '';
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog, { onEscape: onClose });
  return (
    <div className="contact-dialog-backdrop" onClick={onClose}>
      <div ref={dialog} className="contact-dialog" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <div className="contact-dialog-header">
          <h2>{t('contact.title')}</h2>
          <button type="button" aria-label={t('common.close')} onClick={onClose}>×</button>
        </div>
        {!image.isLoaded && <div className="contact-qr-skeleton" />}
        {unavailable ? (
          <p className="contact-qr-unavailable" role="img" aria-label={t('contact.communityQr')}>{t('contact.qrUnavailable')}</p>
        ) : (
          <img className={image.isLoaded ? 'contact-qr' : 'contact-qr loading'} src={image.src} alt={t('contact.communityQr')}
            onLoad={image.onLoad} onError={image.onError} />
        )}
        {!unavailable && <p>{t('contact.scanHint')}</p>}
      </div>
    </div>
  );
}

// Each feature with its line icon: a speech bubble, a book, a bolt.
const WHATS_NEW_FEATURES = [
  { title: 'home.whatsNew.feature1Title', description: 'home.whatsNew.feature1Desc', icon: 'M3 4h12v8H8l-4 3v-3H3z', demo: true },
  { title: 'home.whatsNew.feature2Title', description: 'home.whatsNew.feature2Desc', icon: 'M3 3h5a2 2 0 0 1 2 2v10a2 2 0 0 0-2-2H3zM15 3h-5v12a2 2 0 0 1 2-2h3z', demo: false },
  { title: 'home.whatsNew.feature3Title', description: 'home.whatsNew.feature3Desc', icon: 'M10 2L4 10h5l-1 6 6-8H9z', demo: false },
] as const;

export function WhatsNewDialog({ onClose }: { onClose: () => void }) {
  const dialog = useRef<HTMLDivElement>(null);
  const [demoOpen, setDemoOpen] = useState(false);
  // While the demo is open above it, Escape is the demo's.
  useLayer(dialog, { onEscape: onClose });

  return (
    <div className="whats-new-backdrop" onClick={onClose}>
      <div ref={dialog} className="whats-new-dialog" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <button type="button" className="whats-new-close" aria-label={t('home.hotkey.closeModal')} onClick={onClose}>×</button>
        <img src={logo} alt="" width={48} height={48} />
        <h2>{t('home.whatsNew.title')}</h2>
        <p>{t('home.whatsNew.subtitle')}</p>
        <ul>
          {WHATS_NEW_FEATURES.map((feature) => (
            <li key={feature.title}>
              <svg className="whats-new-icon" width="18" height="18" viewBox="0 0 18 18" aria-hidden="true">
                <path d={feature.icon} fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinejoin="round" />
              </svg>
              <div>
                <strong>{t(feature.title)}</strong>
                <span>
                  {t(feature.description)}
                  {feature.demo && (
                    <button type="button" className="link-button" onClick={() => setDemoOpen(true)}>{t('home.whatsNew.viewDemo')}</button>
                  )}
                </span>
              </div>
            </li>
          ))}
        </ul>
        <button type="button" className="button-primary" onClick={onClose}>{t('home.whatsNew.cta')}</button>
      </div>
      {demoOpen && (
        <div onClick={(event) => event.stopPropagation()}>
          <UsageGuideDialog onClose={() => setDemoOpen(false)} />
        </div>
      )}
    </div>
  );
}
