import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

// How long the card must have stood still and seen (and, for a key, have
// had the keyboard) before a press answers it: a click or key the user
// meant for the window they were in as it came up never does (browsers
// guard their permission prompts so).
export const APPROVAL_ARM_MS = 700;

// A card's guard against presses not meant for it. The pointer is armed
// once the card has stood still and seen for APPROVAL_ARM_MS, afresh
// whenever it moves, changes size or is hidden; keys once it has also had
// the keyboard that long. `key`: a new card starts from nothing.
export function useArming(key: unknown) {
  const pointer = useRef(false);
  const keys = useRef(false);
  const [shownArmed, setShownArmed] = useState(false);
  const timers = useRef<{ pointer?: ReturnType<typeof setTimeout>; keys?: ReturnType<typeof setTimeout> }>({});
  // What the buttons show: ready for the press the user can make now.
  const show = useCallback(() => setShownArmed(pointer.current && (keys.current || !document.hasFocus())), []);

  const start = useCallback(
    (which: 'pointer' | 'keys') => {
      (which === 'pointer' ? pointer : keys).current = false;
      clearTimeout(timers.current[which]);
      show();
      if (document.visibilityState === 'hidden') return;
      timers.current[which] = setTimeout(() => {
        (which === 'pointer' ? pointer : keys).current = true;
        show();
      }, APPROVAL_ARM_MS);
    },
    [show],
  );

  useEffect(() => {
    const moved = () => {
      start('pointer');
      start('keys');
    };
    const focused = () => start('keys');
    moved();
    window.addEventListener('resize', moved);
    document.addEventListener('visibilitychange', moved);
    window.addEventListener('focus', focused);
    window.addEventListener('blur', show);
    const pending = timers.current;
    return () => {
      clearTimeout(pending.pointer);
      clearTimeout(pending.keys);
      window.removeEventListener('resize', moved);
      document.removeEventListener('visibilitychange', moved);
      window.removeEventListener('focus', focused);
      window.removeEventListener('blur', show);
    };
  }, [start, show, key]);

  // A press (pointer or key) begun while not armed answers nothing, even when it ends later.
  const pressArmed = useRef(false);
  const presses = useMemo(
    () => ({
      notePointerPress: () => {
        pressArmed.current = pointer.current;
      },
      // True when the key's press may act.
      noteKeyPress: () => {
        pressArmed.current = pointer.current && keys.current;
        return pressArmed.current;
      },
      keysArmed: () => pointer.current && keys.current,
      pressAnswers: () => pointer.current && pressArmed.current,
    }),
    [],
  );
  return { armed: shownArmed, ...presses };
}
