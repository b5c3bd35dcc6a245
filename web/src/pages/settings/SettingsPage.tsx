import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { useHotkey } from '../../hotkey/HotkeyContext';
import type { TranslationKey } from '../../i18n/translate';
import { t } from '../../i18n/translate';
import { useLayer } from '../../shell/layers';
import { isSettingsSection } from '../../shell/navigation';
import { keepInSession, keptInSession } from '../../shell/session-keep';
import { SaveStatusBanner } from '../common/SaveStatusBanner';
import { useConfigEditor } from '../common/use-autosave';
import type { SettingsPageProps, SettingsSection } from '../page-props';
import { AboutSection } from './about/AboutSection';
import { RecordingSection } from './audio/RecordingSection';
import { FALLBACK_AI_PROVIDERS, upkeepCorrectionKeys } from './correction-upkeep';
import { HotkeySection } from './hotkey/HotkeySection';
import { LabSection } from './lab/LabSection';
import { SystemSection } from './system/SystemSection';
import './settings.css';

// The settings page: its navigation with the way back to the application, the
// save status and the chosen section.

const SHOWN_SECTION_KEY = 'orvane-settings-section';

const SECTIONS: { id: SettingsSection; label: TranslationKey; titled: boolean }[] = [
  { id: 'hotkey', label: 'settings.hotkey.title', titled: false },
  { id: 'recording', label: 'settings.recording.title', titled: true },
  { id: 'system', label: 'settings.system.title', titled: true },
  { id: 'lab', label: 'settings.lab.title', titled: true },
  { id: 'about', label: 'nav.about', titled: false },
];

export function SettingsPage(props: SettingsPageProps) {
  const { isActive, initialSection, showUpdateBadge, onUpdateBadgeDismiss, onExit } = props;
  const hotkey = useHotkey();
  const editor = useConfigEditor(props.config, props.setConfig, props.onSave, () => void hotkey.refreshHotkey());
  // A page that loads again (its web process ended) comes back on the section it showed.
  const [section, setSection] = useState<SettingsSection>(
    () => initialSection ?? (keptInSession(SHOWN_SECTION_KEY, isSettingsSection) as SettingsSection | null) ?? 'hotkey',
  );
  useEffect(() => keepInSession(SHOWN_SECTION_KEY, section), [section]);
  const [providers, setProviders] = useState<string[] | null>(null);
  const [channelChanges, setChannelChanges] = useState(0);
  useEffect(() => {
    if (initialSection) setSection(initialSection);
  }, [initialSection]);

  useEffect(() => {
    invoke('get_available_ai_providers')
      .then(setProviders)
      .catch((error: unknown) => {
        console.error('[Settings] Failed to load AI providers:', error);
        setProviders(FALLBACK_AI_PROVIDERS);
      });
  }, []);
  // The older correction keys follow the available providers, silently.
  const correctorProvider = props.config.corrector_provider;
  useEffect(() => {
    const current = editor.latest();
    const kept = upkeepCorrectionKeys(current, providers ?? []);
    if (kept !== current) editor.applyLater(kept, { silent: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs on the provider list and the stored provider only
  }, [providers, correctorProvider]);

  // The page is a layer over the frame: Escape leaves it, as its back button
  // does, once no dialog or menu of the page is open above it.
  const page = useRef<HTMLDivElement>(null);
  useLayer(page, { active: isActive, onEscape: onExit });

  const choose = (id: SettingsSection) => {
    setSection(id);
    if (id === 'about') onUpdateBadgeDismiss();
  };
  // The beta channel changed: the next start-up check asks the new channel.
  const channelChanged = () => {
    localStorage.removeItem('updateCheckMetadata');
    setChannelChanges((count) => count + 1);
    props.onClearUpdate();
  };

  const current = SECTIONS.find((entry) => entry.id === section);
  return (
    <div ref={page} className="settings-page" data-section={section}>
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
        <SaveStatusBanner status={editor.status} />
        {current?.titled && <h1 className="settings-section-title">{t(current.label)}</h1>}
        {/* Leaving the page closes what a section opened (a device dialog and its level meter). */}
        {isActive && section === 'hotkey' && <HotkeySection editor={editor} />}
        {isActive && section === 'recording' && <RecordingSection editor={editor} devices={props.audioDevices} onRefreshDevices={props.onRefreshDevices} />}
        {isActive && section === 'system' && <SystemSection editor={editor} refreshTrigger={props.refreshTrigger} />}
        {isActive && section === 'lab' && <LabSection editor={editor} onChannelChanged={channelChanged} />}
        {isActive && section === 'about' && <AboutSection pendingUpdate={props.pendingUpdate} onClearUpdate={props.onClearUpdate} forgetSignal={channelChanges} />}
      </section>
    </div>
  );
}
