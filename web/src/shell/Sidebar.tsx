import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { invoke } from '../bridge/bridge';
import { t, type TranslationKey } from '../i18n/translate';
import logo from '../assets/logo.png';
import type { AppConfig } from './config';
import { Icon, ICON_PATHS } from './LineIcon';
import { MAKER_LINKS } from './links';
import { menuEntries, moveInMenu, useMenuKeys } from './menu-keys';
import type { PageId } from './navigation';

export type UpdateStatus = 'idle' | 'checking' | 'up-to-date' | 'not-in-place' | 'error';

const NAV_ENTRIES: { page: PageId; label: TranslationKey; icon: string }[] = [
  { page: 'home', label: 'nav.home', icon: 'M2 7l5-4 5 4v5H2z' },
  { page: 'chat', label: 'nav.chat', icon: 'M2 3h10v7H6l-3 2v-2H2z' },
  { page: 'library', label: 'nav.library', icon: 'M2 2h4v10H2zM8 2h4v10H8z' },
  { page: 'model', label: 'nav.model', icon: 'M7 1l5 3v6l-5 3-5-3V4z' },
];

function openOutside(url: string): void {
  invoke('plugin:shell|open', { path: url }).catch((error: unknown) => console.error('[App] Failed to open link:', error));
}

const UPDATE_TEXT: Record<UpdateStatus, TranslationKey> = {
  idle: 'about.checkUpdate',
  checking: 'about.checking',
  'up-to-date': 'about.upToDate',
  'not-in-place': 'about.notUpdatedInPlace',
  error: 'about.checkFailed',
};

const UPDATE_ICON: Record<Exclude<UpdateStatus, 'checking'>, string> = {
  idle: ICON_PATHS.arrowUp,
  'up-to-date': ICON_PATHS.check,
  'not-in-place': ICON_PATHS.info,
  error: ICON_PATHS.alert,
};

function UpdateMenuItem({ status, onCheck }: { status: UpdateStatus; onCheck: () => void }) {
  return (
    <button type="button" className={`user-menu-item update-${status}`} onClick={onCheck} disabled={status === 'checking'}>
      {status === 'checking' ? <span className="spinner" aria-hidden="true" /> : <Icon path={UPDATE_ICON[status]} />}
      <span aria-live="polite">{t(UPDATE_TEXT[status])}</span>
    </button>
  );
}

const EXTERNAL_HELP: { key: TranslationKey; url: string }[] = [
  { key: 'help.helpCenter', url: MAKER_LINKS.helpCenter },
  { key: 'help.feedback', url: MAKER_LINKS.feedback },
];
const EXTERNAL_AFTER_CONTACT: { key: TranslationKey; url: string }[] = [
  { key: 'help.changelog', url: MAKER_LINKS.changelog },
  { key: 'help.cantInput', url: MAKER_LINKS.cantInput },
];

function ExternalLinkIcon() {
  return (
    <svg className="external-link-icon" width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
      <path d="M4 2H2v6h6V6M6 1h3v3M9 1L5 5" fill="none" stroke="currentColor" />
    </svg>
  );
}

// The help submenu opens to the right on hover, on keyboard focus and on a
// click of its entry, so it is reachable without a mouse hovering over it.
// Right opens it from its entry; Escape and Left close it, back on its entry,
// until the pointer or the focus comes to the entry again.
function HelpMenu({ onChoose, onOpenContact }: { onChoose: (action: () => void) => () => void; onOpenContact: () => void }) {
  const [open, setOpen] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const entry = useRef<HTMLButtonElement>(null);
  const submenu = useRef<HTMLDivElement>(null);
  const onKeyDown = (event: KeyboardEvent) => {
    const inSubmenu = submenu.current?.contains(document.activeElement) ?? false;
    if (!inSubmenu && event.key === 'ArrowRight' && submenu.current) {
      setDismissed(false);
      setOpen(true);
      // Shown once the class has changed; focused as soon as it is drawn.
      requestAnimationFrame(() => submenu.current && menuEntries(submenu.current)[0]?.focus());
    } else if (inSubmenu && (event.key === 'Escape' || event.key === 'ArrowLeft')) {
      setOpen(false);
      setDismissed(true);
      entry.current?.focus();
    } else if (!(inSubmenu && submenu.current && moveInMenu(submenu.current, event.key))) {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  };
  const external = (entries: typeof EXTERNAL_HELP) =>
    entries.map((entry) => (
      <button key={entry.key} type="button" className="user-menu-item" role="menuitem" onClick={onChoose(() => openOutside(entry.url))}>
        {t(entry.key)}
        <ExternalLinkIcon />
      </button>
    ));
  return (
    <div className={`user-menu-group${open ? ' open' : ''}${dismissed ? ' dismissed' : ''}`} onKeyDown={onKeyDown}
      onMouseEnter={() => setDismissed(false)}
      onBlur={(event) => !event.currentTarget.contains(event.relatedTarget) && setDismissed(false)}>
      <button ref={entry} type="button" className="user-menu-item" aria-haspopup="menu" aria-expanded={open}
        onClick={() => {
          setDismissed(false);
          setOpen(!open);
        }}>
        {t('nav.helpFeedback')}
      </button>
      <div ref={submenu} className="user-submenu" role="menu">
        {external(EXTERNAL_HELP)}
        <button type="button" className="user-menu-item" role="menuitem" onClick={onChoose(onOpenContact)}>
          {t('help.joinGroup')}
        </button>
        {external(EXTERNAL_AFTER_CONTACT)}
      </div>
    </div>
  );
}

interface SidebarProps {
  currentPage: PageId;
  favourites: ReactNode;
  onNavigate: (page: PageId) => void;
  config: AppConfig;
  mobileDismissed: boolean;
  onDismissMobile: () => void;
  menuOpen: boolean;
  onMenuOpenChange: (open: boolean) => void;
  onOpenSettings: () => void;
  onOpenLogin: () => void;
  onOpenContact: () => void;
  onSignOut: () => void;
  updateStatus: UpdateStatus;
  onCheckUpdate: () => void;
}

export function Sidebar(props: SidebarProps) {
  const { currentPage, onNavigate, config, menuOpen, onMenuOpenChange } = props;
  const user = config.auth?.user ?? null;
  const menuRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  useMenuKeys(listRef, { open: menuOpen, onClose: () => onMenuOpenChange(false), trigger: triggerRef });

  useEffect(() => {
    if (!menuOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(event.target as Node)) onMenuOpenChange(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [menuOpen, onMenuOpenChange]);

  // The focus goes back to the trigger first, so that a dialog the entry opens gives it back there when it closes.
  const choose = (action: () => void) => () => {
    onMenuOpenChange(false);
    triggerRef.current?.focus();
    action();
  };

  return (
    <nav className="sidebar">
      <ul className="sidebar-nav">
        {NAV_ENTRIES.map((entry) => (
          <li key={entry.page}>
            <button type="button" className={entry.page === currentPage ? 'nav-entry active' : 'nav-entry'}
              onClick={() => onNavigate(entry.page)}>
              <svg width="14" height="14" viewBox="0 0 14 14">
                <path d={entry.icon} fill="none" stroke="currentColor" strokeWidth={entry.page === currentPage ? 2.1 : 1.85} />
              </svg>
              {t(entry.label)}
            </button>
          </li>
        ))}
      </ul>
      <div className="sidebar-scroll">{props.favourites}</div>
      <div className="sidebar-footer">
        {!props.mobileDismissed && (
          <div className="mobile-download">
            <button type="button" className="mobile-download-link" aria-label={t('sidebar.mobileDownloadAria')}
              title={t('sidebar.mobileDownloadAria')} onClick={() => openOutside(MAKER_LINKS.mobileDownload)}>
              <Icon path={ICON_PATHS.phone} />
              {t('sidebar.mobileDownloadTitle')}
            </button>
            <button type="button" className="mobile-download-dismiss" aria-label={t('sidebar.mobileDownloadDismiss')}
              title={t('sidebar.mobileDownloadDismiss')} onClick={props.onDismissMobile}>
              ×
            </button>
          </div>
        )}
        <div className="user-center" ref={menuRef}>
          <button ref={triggerRef} type="button" className="user-center-trigger" aria-haspopup="menu" aria-expanded={menuOpen}
            onClick={() => onMenuOpenChange(!menuOpen)}>
            {user ? (
              <>
                <img className="user-avatar" src={user.avatarUrl?.trim() || logo} alt={t('common.avatar')}
                  onError={(event) => (event.currentTarget.src = logo)} />
                <span className="user-name">{user.displayName}</span>
              </>
            ) : (
              <>
                <Icon path={ICON_PATHS.user} />
                {t('nav.userCenter')}
              </>
            )}
          </button>
          {menuOpen && (
            <div ref={listRef} className="user-menu" role="menu">
              {user ? (
                <div className="user-menu-card"><span className="user-name">{user.displayName}</span></div>
              ) : (
                <button type="button" className="user-menu-item" onClick={choose(props.onOpenLogin)}>
                  {t('membership.loginRegister')}
                </button>
              )}
              <hr />
              <button type="button" className="user-menu-item" onClick={choose(props.onOpenSettings)}>
                {t('nav.settings')}
              </button>
              <HelpMenu onChoose={choose} onOpenContact={props.onOpenContact} />
              <UpdateMenuItem status={props.updateStatus} onCheck={props.onCheckUpdate} />
              {user && (
                <>
                  <hr />
                  <button type="button" className="user-menu-item" onClick={choose(props.onSignOut)}>
                    {t('membership.logout')}
                  </button>
                </>
              )}
            </div>
          )}
        </div>
      </div>
    </nav>
  );
}
