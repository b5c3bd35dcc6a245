import { useEffect, useRef, useState } from 'react';
import type { TranslationKey } from '../../i18n/translate';
import { t } from '../../i18n/translate';
import type { SettingsPageProps, SettingsSection } from '../page-props';
import { MicrophoneRow } from './audio/MicrophoneRow';
import './settings.css';

// The settings page's frame: its navigation with the way back to the
// application, and the chosen section. The sections fill it as they land.

const SECTIONS: { id: SettingsSection; label: TranslationKey; titled: boolean }[] = [
  { id: 'hotkey', label: 'settings.hotkey.title', titled: false },
  { id: 'recording', label: 'settings.recording.title', titled: true },
  { id: 'system', label: 'settings.system.title', titled: true },
  { id: 'lab', label: 'settings.lab.title', titled: true },
  { id: 'about', label: 'nav.about', titled: false },
];

export function SettingsPage(props: SettingsPageProps) {
  const { isActive, initialSection, showUpdateBadge, onUpdateBadgeDismiss, onExit } = props;
  const [section, setSection] = useState<SettingsSection>(initialSection ?? 'hotkey');
  useEffect(() => {
    if (initialSection) setSection(initialSection);
  }, [initialSection]);

  // Escape leaves the page, as its back button does, unless something on the
  // page (a menu, a dialog) took the key first.
  const exit = useRef(onExit);
  exit.current = onExit;
  useEffect(() => {
    if (!isActive) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      exit.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [isActive]);

  const choose = (id: SettingsSection) => {
    setSection(id);
    if (id === 'about') onUpdateBadgeDismiss();
  };

  const current = SECTIONS.find((entry) => entry.id === section);
  return (
    <div className="settings-page" data-section={section}>
      <nav className="sidebar settings-nav">
        <button type="button" className="settings-back" onClick={onExit}>
          <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
            <path d="M9 2L4 7l5 5" fill="none" stroke="currentColor" strokeWidth="1.85" />
          </svg>
          {t('settings.backToApp')}
        </button>
        <ul className="sidebar-nav">
          {SECTIONS.map((entry) => (
            <li key={entry.id}>
              <button type="button" className={entry.id === section ? 'settings-nav-entry active' : 'settings-nav-entry'}
                aria-current={entry.id === section ? 'page' : undefined} onClick={() => choose(entry.id)}>
                {t(entry.label)}
                {entry.id === 'about' && showUpdateBadge && <span className="settings-nav-badge" />}
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <section className="settings-content">
        {current?.titled && <h1 className="settings-section-title">{t(current.label)}</h1>}
        {section === 'recording' && (
          <MicrophoneRow
            config={props.config}
            setConfig={props.setConfig}
            onSave={props.onSave}
            devices={props.audioDevices}
            onRefreshDevices={props.onRefreshDevices}
          />
        )}
      </section>
    </div>
  );
}
