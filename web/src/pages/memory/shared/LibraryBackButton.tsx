import { t } from '../../../i18n/translate';

// Back to the library page, from the memory center's views and the skills page.
export function LibraryBackButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="library-back-button" aria-label={t('sidebar.library')} title={t('sidebar.library')} onClick={onClick}>
      <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
        <path d="M10 3L5 8l5 5" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" />
      </svg>
    </button>
  );
}
