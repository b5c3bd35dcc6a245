import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { getCurrentWindow } from '../../bridge/window';
import { t } from '../../i18n/translate';
import { menuEntries, useMenuKeys } from '../../shell/menu-keys';
import { setRootTheme, storeTheme, storedTheme, THEME_CHANGED_EVENT } from '../../theme/theme';
import './tray-menu.css';

// The stored look is marked before the first paint.
const initialTheme = storedTheme();
if (initialTheme) document.documentElement.setAttribute('data-theme', initialTheme);

function hideMenu(): Promise<void> {
  return getCurrentWindow().hide();
}

function logFailure(what: string) {
  return (error: unknown) => console.error(`[TrayMenu] ${what}:`, error);
}

export function TrayMenuWindow() {
  // Raised each time the menu gains focus, that is each time the native side
  // opens it: the panel is drawn afresh and its entrance plays again.
  const [opening, setOpening] = useState(0);
  // The keys of a menu: the first entry has the focus once it opens, and Escape closes it.
  const menu = useRef<HTMLDivElement>(null);
  useMenuKeys(menu, { open: true, onClose: () => void hideMenu().catch(logFailure('Failed to hide the menu')) });
  useEffect(() => {
    if (opening > 0 && menu.current) menuEntries(menu.current)[0]?.focus();
  }, [opening]);

  useBridgeEvent(THEME_CHANGED_EVENT, ({ theme }) => {
    setRootTheme(theme);
    storeTheme(theme);
  });

  useEffect(() => {
    let closed = false;
    let remove: (() => void) | undefined;
    getCurrentWindow()
      .onFocusChanged((focused) => {
        if (closed) return;
        if (focused) setOpening((count) => count + 1);
        else hideMenu().catch(logFailure('Failed to hide the menu'));
      })
      .then((unlisten) => (closed ? unlisten() : (remove = unlisten)), logFailure('Failed to follow focus'));
    return () => {
      closed = true;
      remove?.();
    };
  }, []);

  // When the main window cannot be shown, the menu stays until it loses focus.
  const showMainWindow = () =>
    invoke('show_main_window').then(hideMenu).catch(logFailure('Failed to show the main window'));

  return (
    <div ref={menu} key={opening} className="tray-menu" role="menu">
      <button type="button" className="tray-menu-item" role="menuitem" onClick={() => void showMainWindow()}>
        {t('tray.showMainWindow')}
      </button>
      <div className="tray-menu-divider" />
      <button type="button" className="tray-menu-item" role="menuitem" onClick={() => void invoke('quit_app').catch(logFailure('Failed to quit'))}>
        {t('tray.quit')}
      </button>
    </div>
  );
}
