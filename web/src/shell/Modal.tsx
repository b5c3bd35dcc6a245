import { useEffect, type ReactNode } from 'react';
import { t } from '../i18n/translate';

// A page's dialog over a dimmed backdrop; a click on the backdrop itself
// (unless `closeOnBackdrop` is false), the close button and Escape close it
// unless `busy`.
export function Modal({
  title,
  onClose,
  busy = false,
  className = '',
  closeButton = true,
  closeOnBackdrop = true,
  children,
}: {
  title?: ReactNode;
  onClose: () => void;
  busy?: boolean;
  className?: string;
  closeButton?: boolean;
  closeOnBackdrop?: boolean;
  children: ReactNode;
}) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || busy) return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [busy, onClose]);

  return (
    <div
      className="modal-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget && closeOnBackdrop && !busy) onClose();
      }}
    >
      <div className={`modal ${className}`} role="dialog" aria-modal="true">
        {(title !== undefined || closeButton) && (
          <header className="modal-header">
            {title !== undefined && <h2>{title}</h2>}
            {closeButton && (
              <button type="button" className="modal-close" aria-label={t('common.close')} disabled={busy} onClick={onClose}>
                ×
              </button>
            )}
          </header>
        )}
        {children}
      </div>
    </div>
  );
}
