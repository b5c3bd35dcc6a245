import { useCallback, useEffect, useState, type MouseEvent, type ReactNode } from 'react';
import { getCurrentWindow } from '../bridge/window';
import { t } from '../i18n/translate';
import { usePageVisible } from '../pages/common/use-page-visible';
import logo from '../assets/logo.png';

// Dragging the bar (not its buttons) moves the window.
function startDrag(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
  getCurrentWindow().startDragging().catch(() => undefined);
}

type TitleButtonName = 'minimize' | 'maximize' | 'close';

// The button the pointer is over, as the page last saw it move. A window
// hidden with the pointer on a button (closed with its ×) hears no leave, so
// the web view's own :hover would keep the button lit when the window shows
// again; this ends with the page's visibility, and a move the hidden page
// still hears (the web view replays the pointer's last place) lights nothing.
function useHoveredButton(): [TitleButtonName | null, (name: TitleButtonName | null) => void] {
  const visible = usePageVisible();
  const [hovered, setHovered] = useState<TitleButtonName | null>(null);
  useEffect(() => {
    if (!visible) setHovered(null);
  }, [visible]);
  const hover = useCallback((name: TitleButtonName | null) => {
    if (name === null || document.visibilityState === 'visible') setHovered(name);
  }, []);
  return [hovered, hover];
}

function TitleButton({ name, label, hovered, onHover, onClick, children }: {
  name: TitleButtonName;
  label: string;
  hovered: boolean;
  onHover: (name: TitleButtonName | null) => void;
  onClick: () => void;
  children: ReactNode;
}) {
  const className = [name === 'close' ? 'titlebar-close' : '', hovered ? 'hovered' : ''].filter(Boolean).join(' ');
  return (
    <button type="button" className={className || undefined} title={label} aria-label={label} onClick={onClick}
      onPointerMove={() => onHover(name)} onPointerLeave={() => onHover(null)}>
      {children}
    </button>
  );
}

export function TitleBar() {
  const [maximized, setMaximized] = useState(false);
  const [hovered, setHovered] = useHoveredButton();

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
        <TitleButton name="minimize" label={t('titlebar.minimize')} hovered={hovered === 'minimize'} onHover={setHovered}
          onClick={() => void window.minimize().catch(() => undefined)}>
          <svg width="12" height="12" viewBox="0 0 12 12"><path d="M2 6h8" stroke="currentColor" /></svg>
        </TitleButton>
        <TitleButton name="maximize" label={maximized ? t('titlebar.restore') : t('titlebar.maximize')} hovered={hovered === 'maximize'}
          onHover={setHovered} onClick={() => void toggleMaximize()}>
          {maximized ? (
            <svg width="12" height="12" viewBox="0 0 12 12"><path d="M4 2h6v6M2 4h6v6H2z" fill="none" stroke="currentColor" /></svg>
          ) : (
            <svg width="12" height="12" viewBox="0 0 12 12"><rect x="2" y="2" width="8" height="8" fill="none" stroke="currentColor" /></svg>
          )}
        </TitleButton>
        <TitleButton name="close" label={t('titlebar.close')} hovered={hovered === 'close'} onHover={setHovered}
          onClick={() => void window.hide().catch(() => undefined)}>
          <svg width="12" height="12" viewBox="0 0 12 12"><path d="M2 2l8 8M10 2l-8 8" stroke="currentColor" /></svg>
        </TitleButton>
      </div>
    </header>
  );
}
