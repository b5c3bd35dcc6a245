import { useRef, type ReactNode } from 'react';
import { t } from '../i18n/translate';
import { useLayer } from './layers';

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
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog, { onEscape: busy ? undefined : onClose });

  return (
    <div
      className="modal-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget && closeOnBackdrop && !busy) onClose();
      }}
    >
      <div ref={dialog} className={`modal ${className}`} role="dialog" aria-modal="true">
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
