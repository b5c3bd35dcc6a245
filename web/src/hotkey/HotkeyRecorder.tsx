import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge/bridge';
import { t } from '../i18n/translate';
import { checkCapturedKeys, storedKeyName, type CaptureRejection } from './key-capture';
import { keyDisplayName } from './key-names';
import './hotkey-recorder.css';

export interface HotkeyRecorderProps {
  value: readonly string[] | null | undefined;
  onChange: (keys: string[]) => void;
  disabled?: boolean;
  onCaptureStart?: () => void;
  onCaptureEnd?: () => void;
}

// Native triggers stay off while the user types a new combination, so typing it records nothing.
function setNativeTriggers(on: boolean): void {
  invoke(on ? 'stop_hotkey_recording' : 'start_hotkey_recording').catch((error: unknown) =>
    console.error('[HotkeyRecorder] native hotkey triggers not switched:', error),
  );
}

// Captures a combination from the page's own key events: keys pressed until the first release.
export function HotkeyRecorder({ value, onChange, disabled = false, onCaptureStart, onCaptureEnd }: HotkeyRecorderProps) {
  const [capturing, setCapturing] = useState(false);
  const [keys, setKeys] = useState<string[]>([]);
  const [rejection, setRejection] = useState<CaptureRejection | null>(null);
  const keysRef = useRef<string[]>([]);
  const capturingRef = useRef(false);
  const callbacks = useRef({ onChange, onCaptureStart, onCaptureEnd });
  callbacks.current = { onChange, onCaptureStart, onCaptureEnd };

  const finish = useCallback(() => {
    capturingRef.current = false;
    setCapturing(false);
    setNativeTriggers(true);
    callbacks.current.onCaptureEnd?.();
  }, []);

  const cancel = useCallback(() => {
    if (!capturingRef.current) return;
    keysRef.current = [];
    setKeys([]);
    setRejection(null);
    finish();
  }, [finish]);

  const start = () => {
    if (disabled) return;
    cancel();
    keysRef.current = [];
    setKeys([]);
    setRejection(null);
    setNativeTriggers(false);
    callbacks.current.onCaptureStart?.();
    capturingRef.current = true;
    setCapturing(true);
  };

  useEffect(() => {
    if (!capturing) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.code === 'Escape') {
        cancel();
        return;
      }
      const name = storedKeyName(event.code);
      if (name === null || keysRef.current.includes(name)) return;
      keysRef.current = [...keysRef.current, name];
      setKeys(keysRef.current);
      setRejection(null);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const captured = keysRef.current;
      keysRef.current = [];
      setKeys([]);
      finish();
      const broken = checkCapturedKeys(captured);
      if (broken) setRejection(broken);
      else callbacks.current.onChange(captured);
    };
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keyup', onKeyUp, true);
    window.addEventListener('blur', cancel);
    // From the next turn only: the click that started the capture must not end it.
    const timer = setTimeout(() => window.addEventListener('mousedown', cancel, true), 0);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('keyup', onKeyUp, true);
      window.removeEventListener('blur', cancel);
      window.removeEventListener('mousedown', cancel, true);
    };
  }, [capturing, cancel, finish]);

  useEffect(
    () => () => {
      if (capturingRef.current) setNativeTriggers(true);
    },
    [],
  );

  const shown = (list: readonly string[]) => list.map(keyDisplayName).join(' + ');
  return (
    <div className="hotkey-recorder">
      <div className={capturing ? 'hotkey-recorder-card capturing' : 'hotkey-recorder-card'}>
        <button
          type="button"
          className="hotkey-recorder-keycap"
          disabled={disabled}
          aria-label={t(capturing ? 'settings.hotkey.recording' : 'settings.hotkey.clickToRecord')}
          onClick={start}
        >
          {capturing ? (
            <>
              <span className="hotkey-recorder-dot" aria-hidden="true" />
              {keys.length > 0 ? shown(keys) : <span className="hotkey-recorder-prompt">{t('settings.hotkey.enterHotkeyPrompt')}</span>}
            </>
          ) : (
            <>
              <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
                <rect x="1.5" y="4" width="13" height="8.5" rx="1.5" fill="none" stroke="currentColor" strokeWidth="1.3" />
                <path d="M4 7h1M7.5 7h1M11 7h1M5 10h6" stroke="currentColor" strokeWidth="1.3" />
              </svg>
              {value && value.length > 0 ? shown(value) : t('settings.hotkey.clickToRecord')}
            </>
          )}
        </button>
        <button type="button" className="hotkey-recorder-hint" disabled={disabled} onClick={start}>
          {t(capturing ? 'settings.hotkey.clickOutsideOrEsc' : 'settings.hotkey.clickToModify')}
        </button>
      </div>
      {rejection && (
        <p className="hotkey-recorder-error" role="alert">
          {t(rejection.message, rejection.values)}
        </p>
      )}
    </div>
  );
}
