import { useCallback, useRef, useState } from 'react';
import type { PressAction } from '../../../hotkey/derive';
import { useHotkey } from '../../../hotkey/HotkeyContext';
import { HotkeyRecorder } from '../../../hotkey/HotkeyRecorder';
import { t, type TranslationKey } from '../../../i18n/translate';
import type { ConfigEditor } from '../../common/use-autosave';
import { useOutsidePress } from '../../common/use-outside-press';
import { SettingCard, SettingRow, Switch } from '../../common/Switch';
import { UsageGuideDialog } from '../../home/UsageGuideDialog';

const ACTIONS: { value: PressAction; label: TranslationKey }[] = [
  { value: 'VoiceInput', label: 'settings.hotkey.voiceInput' },
  { value: 'VoiceAssistant', label: 'settings.hotkey.voiceAssistant' },
  { value: 'None', label: 'settings.hotkey.none' },
];

type Press = 'short' | 'long';

// The hotkey section: the combination, what a short and a long press do, the
// smart mouse and Esc to cancel.
export function HotkeySection({ editor }: { editor: ConfigEditor }) {
  const hotkey = useHotkey();
  const config = editor.latest();
  const [menu, setMenu] = useState<Press | null>(null);
  const [guide, setGuide] = useState(false);
  const menus = useRef<HTMLDivElement>(null);
  const closeMenus = useCallback(() => setMenu(null), []);
  useOutsidePress(menus, menu !== null, closeMenus);

  const keys = config.unified_hotkey?.keys ?? config.freemode_hotkey?.keys ?? null;
  const accept = (newKeys: string[]) => {
    const current = editor.latest();
    void editor.applyNow({
      ...current,
      unified_hotkey: { keys: newKeys, block_keys: true },
      unified_hotkey_mode: current.unified_hotkey_mode ?? 'ShortPressRecord',
      short_press_action: current.short_press_action ?? 'VoiceInput',
      long_press_action: current.long_press_action ?? 'VoiceAssistant',
    });
  };
  const setAction = (press: Press, action: PressAction) => {
    setMenu(null);
    const key = press === 'short' ? 'short_press_action' : 'long_press_action';
    void editor.applyNow({ ...editor.latest(), [key]: action });
  };
  const mouse = (enabled: boolean) => {
    hotkey.updateMouseTrigger(enabled).catch((error: unknown) => console.error('[Settings] Failed to update mouse trigger:', error));
  };

  const actionCard = (press: Press, action: PressAction) => (
    <div className="press-card">
      <div>
        <div className="setting-row-title">{t(press === 'short' ? 'settings.hotkey.shortPress' : 'settings.hotkey.longPress')}</div>
        <div className="setting-row-hint">{t(press === 'short' ? 'settings.hotkey.shortPressDesc' : 'settings.hotkey.longPressDesc')}</div>
      </div>
      <div className="press-menu">
        <button type="button" className="select-button" aria-haspopup="menu" aria-expanded={menu === press}
          onClick={() => setMenu(menu === press ? null : press)}>
          {t(ACTIONS.find((entry) => entry.value === action)?.label ?? 'settings.hotkey.none')} <span aria-hidden="true">▾</span>
        </button>
        {menu === press && (
          <ul className="popup-menu" role="menu">
            {ACTIONS.map((entry) => (
              <li key={entry.value}>
                <button type="button" role="menuitemradio" aria-checked={entry.value === action} onClick={() => setAction(press, entry.value)}>
                  {t(entry.label)}
                  {entry.value === action && <span aria-hidden="true">✓</span>}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );

  return (
    <div className="hotkey-section">
      <SettingCard title={t('settings.hotkey.title')}>
        <div className="hotkey-recorder-row">
          <HotkeyRecorder value={keys} onChange={accept} />
          <button type="button" className="link-button" title={t('settings.hotkey.viewDemoTitle')} onClick={() => setGuide(true)}>
            {t('home.hotkey.viewDemo')}
          </button>
        </div>
        {keys && keys.length > 0 && (
          <div className="press-cards" ref={menus}>
            {actionCard('short', hotkey.shortPressAction)}
            {actionCard('long', hotkey.longPressAction)}
          </div>
        )}
      </SettingCard>
      <SettingCard>
        <div className="clickable-card" onClick={() => mouse(!hotkey.enableMouseTrigger)}>
          <SettingRow title={t('settings.hotkey.smartMouseMode')} hint={t('settings.hotkey.mouseFollowsHotkey')}>
            <span className="beta-badge">BETA</span>
            <Switch checked={hotkey.enableMouseTrigger} label={t('settings.hotkey.smartMouseMode')} onChange={mouse} />
          </SettingRow>
        </div>
      </SettingCard>
      <SettingCard>
        <SettingRow title={t('settings.hotkey.escCancel')} hint={t('settings.hotkey.escCancelDesc')} icon={<span className="key-icon">esc</span>}>
          <Switch checked={config.esc_cancel_enabled ?? true} label={t('settings.hotkey.escCancel')}
            onChange={(on) => editor.applyLater({ ...editor.latest(), esc_cancel_enabled: on })} />
        </SettingRow>
      </SettingCard>
      {guide && <UsageGuideDialog onClose={() => setGuide(false)} />}
    </div>
  );
}
