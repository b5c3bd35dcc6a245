import { useEffect, useState, type MouseEvent } from 'react';
import { getCurrentWindow } from '../bridge/window';
import { t } from '../i18n/translate';
import logo from '../assets/logo.png';

// Dragging the bar (not its buttons) moves the window.
function startDrag(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
  getCurrentWindow().startDragging().catch(() => undefined);
}

export function TitleBar() {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    const window = getCurrentWindow();
    let closed = false;
    let removeResize: (() => void) | undefined;
    const readMaximized = () =>
      window.isMaximized().then(
        (value) => !closed && setMaximized(value),
        () => undefined,
      );
    void readMaximized();
    window.onResized(() => void readMaximized()).then(
      (remove) => (closed ? remove() : (removeResize = remove)),
      () => undefined,
    );
    return () => {
      closed = true;
      removeResize?.();
    };
  }, []);

  const window = getCurrentWindow();
  const toggleMaximize = () => (maximized ? window.unmaximize() : window.maximize()).catch(() => undefined);
  return (
    <header className="titlebar" data-drag-region onMouseDown={startDrag}>
      <div className="titlebar-left" data-drag-region>
        <img className="titlebar-logo" src={logo} alt={`${t('app.name')} Logo`} />
        <span className="titlebar-title">{t('app.name')}</span>
      </div>
      <div className="titlebar-spacer" data-drag-region />
      <div className="titlebar-buttons">
        <button type="button" title={t('titlebar.minimize')} aria-label={t('titlebar.minimize')}
          onClick={() => void window.minimize().catch(() => undefined)}>
          <svg width="12" height="12" viewBox="0 0 12 12"><path d="M2 6h8" stroke="currentColor" /></svg>
        </button>
        <button type="button" title={maximized ? t('titlebar.restore') : t('titlebar.maximize')}
          aria-label={maximized ? t('titlebar.restore') : t('titlebar.maximize')} onClick={() => void toggleMaximize()}>
          {maximized ? (
            <svg width="12" height="12" viewBox="0 0 12 12"><path d="M4 2h6v6M2 4h6v6H2z" fill="none" stroke="currentColor" /></svg>
          ) : (
            <svg width="12" height="12" viewBox="0 0 12 12"><rect x="2" y="2" width="8" height="8" fill="none" stroke="currentColor" /></svg>
          )}
        </button>
        <button type="button" className="titlebar-close" title={t('titlebar.close')} aria-label={t('titlebar.close')}
          onClick={() => void window.hide().catch(() => undefined)}>
          <svg width="12" height="12" viewBox="0 0 12 12"><path d="M2 2l8 8M10 2l-8 8" stroke="currentColor" /></svg>
        </button>
      </div>
    </header>
  );
}
