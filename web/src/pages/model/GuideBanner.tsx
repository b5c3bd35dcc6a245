import { useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { t } from '../../i18n/translate';

const DISMISSED = 'tutorial-banner-dismissed';
const GUIDE = 'https://orvane.app/help/getting-started';

function openGuide(): void {
  invoke('plugin:shell|open', { path: GUIDE }).catch((error: unknown) => console.error('[ModelPage] Failed to open guide:', error));
}

// The getting-started banner, until the user closes it.
export function GuideBanner() {
  const [shown, setShown] = useState(() => localStorage.getItem(DISMISSED) !== 'true');
  if (!shown) return null;
  return (
    <div className="guide-banner" role="link" tabIndex={0} aria-label={t('model.guideAria')} onClick={openGuide}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') openGuide();
      }}>
      <span className="guide-icon" aria-hidden="true">✦</span>
      <div className="guide-text">
        <strong>{t('model.guideTitle')}</strong>
        <span>{t('model.guideDesc')}</span>
      </div>
      <span className="button-primary">{t('model.guideCta')}</span>
      <button type="button" className="modal-close" title={t('common.close')} aria-label={t('common.close')} onClick={(event) => {
        event.stopPropagation();
        localStorage.setItem(DISMISSED, 'true');
        setShown(false);
      }}>×</button>
    </div>
  );
}
