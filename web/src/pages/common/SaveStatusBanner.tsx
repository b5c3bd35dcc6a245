import { t } from '../../i18n/translate';
import type { SaveStatus } from './autosave';
import './common.css';

// The save status line of a page that saves as the user edits.
export function SaveStatusBanner({ status }: { status: SaveStatus }) {
  if (status === 'idle') return null;
  return (
    <div className={`save-status save-status-${status}`} role="status">
      {status === 'saved' && <span aria-hidden="true">✓</span>}
      {status === 'error' && <span aria-hidden="true">✕</span>}
      {t(status === 'saving' ? 'settings.messages.saving' : status === 'saved' ? 'settings.messages.saved' : 'settings.messages.saveFailed')}
    </div>
  );
}
