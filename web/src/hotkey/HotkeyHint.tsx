import type { MouseEvent } from 'react';
import { t } from '../i18n/translate';
import { useHotkey } from './HotkeyContext';
import { hotkeyDisplayKeys } from './key-names';

export interface HotkeyHintProps {
  variant?: 'full' | 'compact';
  onNavigateToSettings?: () => void;
  onShowUsageGuide?: () => void;
  demoHintDismissed?: boolean;
  onDismissDemoHint?: () => void;
}

function actionName(action: string): string {
  if (action === 'VoiceInput') return t('home.hotkey.startOrEndVoice');
  if (action === 'VoiceAssistant') return t('home.hotkey.invokeAssistant');
  return t('home.hotkey.notSet');
}

function KeyCaps({ keys }: { keys: string[] }) {
  return (
    <>
      {keys.map((key, index) => (
        <span key={`${key}-${index}`}>
          {index > 0 && ' + '}
          <kbd className="hotkey-keycap">{key}</kbd>
        </span>
      ))}
    </>
  );
}

// The home page's hint of the configured hotkey and what a short and a long press do.
export function HotkeyHint({
  variant = 'full',
  onNavigateToSettings,
  onShowUsageGuide,
  demoHintDismissed = false,
  onDismissDemoHint,
}: HotkeyHintProps) {
  const { unifiedHotkey, freemodeHotkey, shortPressAction, longPressAction } = useHotkey();
  const hotkey = unifiedHotkey ?? freemodeHotkey;
  const keys = hotkey ? hotkeyDisplayKeys(hotkey) : [];
  const summary = t('home.hotkey.triggerSummary', {
    shortAction: actionName(shortPressAction),
    longAction: actionName(longPressAction),
  });

  if (variant === 'compact') {
    return (
      <div className="hotkey-hint hotkey-hint-compact">
        <p>{t('home.hotkey.noData')}</p>
        <p>
          {keys.length > 0 ? (
            <>
              {t('home.hotkey.pressPrefix')} <KeyCaps keys={keys} /> {summary}
            </>
          ) : (
            t('home.hotkey.notSet')
          )}
        </p>
      </div>
    );
  }

  const stop = (action?: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action?.();
  };
  return (
    <div className="hotkey-hint">
      {t('home.hotkey.pressPrefix')}
      <button type="button" className="hotkey-hint-keys" disabled={!onNavigateToSettings} onClick={onNavigateToSettings}
        title={onNavigateToSettings ? t('home.hotkey.changeShortcut') : undefined}>
        {keys.length > 0 ? <KeyCaps keys={keys} /> : t('home.hotkey.notSet')}
      </button>
      {keys.length > 0 && (
        <span className="hotkey-hint-summary" role="button" tabIndex={0} onClick={onNavigateToSettings}>
          {summary}
        </span>
      )}
      {keys.length > 0 && onShowUsageGuide && !demoHintDismissed && (
        <>
          <button type="button" className="hotkey-hint-demo" onClick={stop(onShowUsageGuide)}>
            {t('home.hotkey.viewDemo')}
          </button>
          <button type="button" className="hotkey-hint-dismiss" aria-label={t('home.hotkey.dismissDemoHint')}
            title={t('home.hotkey.dismissDemoHint')} onClick={stop(onDismissDemoHint)}>
            ×
          </button>
        </>
      )}
    </div>
  );
}
