import { useCallback, useRef } from 'react';
import { invoke } from '../../bridge/bridge';

// The text of a key the card does not use, meant for the window the user was
// typing in: a printable character without Ctrl, Alt or the system key.
// Space is the card's (it presses the focused button), as are Return, Escape
// and Tab; keys without text (Backspace, arrows, a hotkey) stay here.
export function passedText(event: KeyboardEvent): string | null {
  if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return null;
  if (event.key === ' ' || Array.from(event.key).length !== 1) return null;
  return event.key;
}

// Hands typed text to the native side, which gives the keyboard back to the
// window the user was in and types it there. What comes while one hand-on is
// under way follows it, in order.
export function usePassKeyOn() {
  const waiting = useRef('');
  const underWay = useRef(false);
  return useCallback((text: string) => {
    waiting.current += text;
    if (underWay.current) return;
    const send = () => {
      const next = waiting.current;
      waiting.current = '';
      underWay.current = true;
      invoke('pass_key_on', { text: next })
        .catch((error: unknown) => console.error('[Notification] Failed to pass a key on:', error))
        .finally(() => {
          underWay.current = false;
          if (waiting.current) send();
        });
    };
    send();
  }, []);
}
