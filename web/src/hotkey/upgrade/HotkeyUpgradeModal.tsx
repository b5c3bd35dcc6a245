import { useEffect, useMemo, useState } from 'react';
import type { HotkeyCombo } from '../../bridge/native.generated';
import { invoke } from '../../bridge/bridge';
import { t, type TranslationKey } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { Modal } from '../../shell/Modal';
import { useHotkey } from '../HotkeyContext';
import { HotkeyRecorder } from '../HotkeyRecorder';
import { keyDisplayName } from '../key-names';
import {
  ACTION_CHOICES,
  savedAsIntended,
  unifiedCombo,
  upgradeCombos,
  upgradedConfig,
  type ActionChoice,
  type Habit,
} from './upgrade-plan';
import './upgrade.css';

const ACTION_LABELS: Record<ActionChoice, TranslationKey> = {
  voice_input: 'hotkeyUpgrade.voiceInput',
  assistant: 'hotkeyUpgrade.assistant',
  none: 'hotkeyUpgrade.none',
};

const lines = (text: string) => text.split('\n').map((line) => <span key={line}>{line}</span>);
const comboText = (combo: HotkeyCombo) => combo.keys.map(keyDisplayName).join(' + ');

export interface HotkeyUpgradeModalProps {
  open: boolean;
  onClose: () => void;
  config: AppConfig;
  onUpgrade: (config: AppConfig) => void;
}

// Moves a user of the two older hotkeys (hold to talk, toggle) to one hotkey
// whose short and long press each start an action.
export function HotkeyUpgradeModal({ open, onClose, config, onUpgrade }: HotkeyUpgradeModalProps) {
  const combos = useMemo(() => upgradeCombos(config), [config]);
  const { enableMouseTrigger, updateMouseTrigger, refreshHotkey } = useHotkey();
  const [step, setStep] = useState(1);
  const [habit, setHabit] = useState<Habit>(null);
  const [shortPress, setShortPress] = useState<ActionChoice>('voice_input');
  const [longPress, setLongPress] = useState<ActionChoice>('assistant');
  const [recorded, setRecorded] = useState<string[] | null>(null);
  const [openMenu, setOpenMenu] = useState<'short' | 'long' | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  useEffect(() => {
    if (!openMenu) return undefined;
    const close = (event: MouseEvent) => {
      if (!(event.target as Element).closest('.upgrade-action-select')) setOpenMenu(null);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [openMenu]);

  if (!open) return null;

  const chooseHabit = (chosen: 'toggle' | 'hold') => {
    setHabit(chosen);
    setShortPress(chosen === 'toggle' ? 'voice_input' : 'assistant');
    setLongPress(chosen === 'toggle' ? 'assistant' : 'voice_input');
    setStep(3);
  };

  const complete = async () => {
    if (saving) return;
    setSaving(true);
    setError('');
    const saved = upgradedConfig(config, unifiedCombo(combos, habit, recorded), shortPress, longPress);
    try {
      await invoke('save_config', { config: saved, source: 'hotkey_upgrade_modal.complete' });
      const readBack = await invoke('get_config');
      if (!savedAsIntended(readBack, saved)) throw new Error('the configuration read back differs from the one saved');
      await refreshHotkey();
      onUpgrade(readBack);
      onClose();
    } catch (failure) {
      console.error('[HotkeyUpgrade] save failed:', failure);
      setError(t('hotkeyUpgrade.saveFailed'));
    } finally {
      setSaving(false);
    }
  };

  const toggleMouse = () => {
    updateMouseTrigger(!enableMouseTrigger).catch((failure: unknown) => console.error('[HotkeyUpgrade] mouse trigger not switched:', failure));
  };

  const actionSelect = (which: 'short' | 'long', value: ActionChoice, onChoose: (next: ActionChoice) => void) => (
    <div className="upgrade-action-select">
      <button type="button" aria-haspopup="listbox" aria-expanded={openMenu === which} onClick={() => setOpenMenu(openMenu === which ? null : which)}>
        {t(ACTION_LABELS[value])}
      </button>
      {openMenu === which && (
        <ul className="popup-menu" role="listbox">
          {ACTION_CHOICES.map((choice) => (
            <li key={choice}>
              <button
                type="button"
                role="option"
                aria-selected={choice === value}
                onClick={() => {
                  onChoose(choice);
                  setOpenMenu(null);
                }}
              >
                {t(ACTION_LABELS[choice])}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );

  const habitCard = (kind: 'toggle' | 'hold', combo: HotkeyCombo) => (
    <div className="upgrade-card upgrade-habit" data-habit={kind}>
      {kind === 'toggle' && <span className="upgrade-badge">{t('hotkeyUpgrade.recommended')}</span>}
      <kbd className="hotkey-keycap">{comboText(combo)}</kbd>
      <strong>{t(kind === 'toggle' ? 'hotkeyUpgrade.shortPress' : 'hotkeyUpgrade.longPress')}</strong>
      <span className="upgrade-origin">{t(kind === 'toggle' ? 'hotkeyUpgrade.toggleOrigin' : 'hotkeyUpgrade.holdOrigin')}</span>
      <p>{lines(t(kind === 'toggle' ? 'hotkeyUpgrade.introShortPressDesc' : 'hotkeyUpgrade.introLongPressDesc'))}</p>
      <button type="button" className="button-primary" onClick={() => chooseHabit(kind)}>
        {t('hotkeyUpgrade.setAsVoiceInput')}
      </button>
    </div>
  );

  return (
    <Modal onClose={() => undefined} closeButton={false} className="hotkey-upgrade" busy>
      {step > 1 && (
        <button type="button" className="upgrade-back" aria-label={t('hotkeyUpgrade.back')} onClick={() => setStep(step - 1)}>
          ←
        </button>
      )}
      {step === 1 && (
        <div className="upgrade-step" data-step="intro">
          <h2>{t('hotkeyUpgrade.introTitle')}</h2>
          <p className="upgrade-subtitle">{t('hotkeyUpgrade.introSubtitle')}</p>
          <div className="upgrade-intro">
            <div className="upgrade-card">
              <strong>{t('hotkeyUpgrade.shortPress')}</strong>
              <p>{lines(t('hotkeyUpgrade.introShortPressDesc'))}</p>
            </div>
            <kbd className="hotkey-keycap upgrade-one-key">{t('hotkeyUpgrade.introKeyLabel')}</kbd>
            <div className="upgrade-card">
              <strong>{t('hotkeyUpgrade.longPress')}</strong>
              <p>{lines(t('hotkeyUpgrade.introLongPressDesc'))}</p>
            </div>
          </div>
          <p className="upgrade-subtitle">
            {t('hotkeyUpgrade.triggerSeparately')} {t('hotkeyUpgrade.voiceInput')} | {t('hotkeyUpgrade.assistant')}
          </p>
          <button type="button" className="button-primary" onClick={() => setStep(2)}>
            {t('hotkeyUpgrade.startConfig')}
          </button>
        </div>
      )}
      {step === 2 && (
        <div className="upgrade-step" data-step="habit">
          <h2>{t('hotkeyUpgrade.habitTitle')}</h2>
          <p className="upgrade-subtitle">
            {t('hotkeyUpgrade.habitQuestionPrefix')}
            <strong>{t('hotkeyUpgrade.habitQuestionBold')}</strong>
            {t('hotkeyUpgrade.habitQuestionSuffix')}
            <br />
            {t('hotkeyUpgrade.habitSubtitle')}
          </p>
          <div className="upgrade-habits">
            {combos.toggle && habitCard('toggle', combos.toggle)}
            {combos.hold && habitCard('hold', combos.hold)}
          </div>
        </div>
      )}
      {step === 3 && (
        <div className="upgrade-step" data-step="config">
          <h2>
            <span className="upgrade-check" aria-hidden="true">✓</span> {t('hotkeyUpgrade.configTitle')}
          </h2>
          <HotkeyRecorder value={unifiedCombo(combos, habit, recorded).keys} onChange={setRecorded} />
          <div className="upgrade-actions">
            <div className="upgrade-card">
              <strong>{t('hotkeyUpgrade.shortPress')}</strong>
              <span>{t('hotkeyUpgrade.shortPressDesc')}</span>
              {actionSelect('short', shortPress, setShortPress)}
            </div>
            <div className="upgrade-card">
              <strong>{t('hotkeyUpgrade.longPress')}</strong>
              <span>{t('hotkeyUpgrade.longPressDesc')}</span>
              {actionSelect('long', longPress, setLongPress)}
            </div>
          </div>
          <div className="upgrade-card upgrade-mouse" onClick={toggleMouse}>
            <strong>
              {t('hotkeyUpgrade.smartMouseTitle')} <span className="upgrade-badge">{t('hotkeyUpgrade.beta')}</span>
            </strong>
            <span>{t('hotkeyUpgrade.smartMouseDesc')}</span>
            <input
              type="checkbox"
              role="switch"
              aria-label={t('hotkeyUpgrade.smartMouseTitle')}
              checked={enableMouseTrigger}
              onClick={(event) => event.stopPropagation()}
              onChange={toggleMouse}
            />
          </div>
          <footer className="modal-footer">
            {error && (
              <p className="modal-error" role="alert">
                {error}
              </p>
            )}
            <button type="button" className="button-primary" disabled={saving} onClick={() => void complete()}>
              {t(saving ? 'hotkeyUpgrade.saving' : 'hotkeyUpgrade.complete')}
            </button>
          </footer>
        </div>
      )}
    </Modal>
  );
}
