import { useEffect } from 'react';
import { invoke } from '../../bridge/bridge';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { getCurrentWindow } from '../../bridge/window';
import { t } from '../../i18n/translate';
import { setRootTheme, storeTheme, storedTheme, THEME_CHANGED_EVENT, type ResolvedTheme } from '../../theme/theme';
import './tray-menu.css';

// The stored look is marked before the first paint.
const initialTheme = storedTheme();
if (initialTheme) document.documentElement.setAttribute('data-theme', initialTheme);

function hideMenu(): Promise<void> {
  return getCurrentWindow().hide();
}

export function TrayMenuWindow() {
  useBridgeEvent<{ theme?: ResolvedTheme }>(THEME_CHANGED_EVENT, (payload) => {
    const theme = payload?.theme;
    if (theme !== 'light' && theme !== 'dark') return;
    setRootTheme(theme);
    storeTheme(theme);
  });

  useEffect(() => {
    let closed = false;
    let remove: (() => void) | undefined;
    getCurrentWindow()
      .onFocusChanged((focused) => {
        if (!focused && !closed) void hideMenu();
      })
      .then((unlisten) => (closed ? unlisten() : (remove = unlisten)));
    return () => {
      closed = true;
      remove?.();
    };
  }, []);

  const showMainWindow = async () => {
    await invoke('show_main_window');
    await hideMenu();
  };

  return (
    <div className="tray-menu" role="menu">
      <button type="button" className="tray-menu-item" role="menuitem" onClick={() => void showMainWindow()}>
        {t('tray.showMainWindow')}
      </button>
      <div className="tray-menu-divider" />
      <button type="button" className="tray-menu-item" role="menuitem" onClick={() => void invoke('quit_app')}>
        {t('tray.quit')}
      </button>
    </div>
  );
}
