import type { KeyboardEvent } from 'react';

const STEPS: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

// A group of choices that the keyboard reaches as one stop: Tab enters at the
// chosen entry (the first when none is), the arrow keys move the choice.
export function radioProps<T>(options: readonly T[], chosen: T | null, option: T, onChoose: (next: T) => void) {
  const index = options.indexOf(option);
  const stop = chosen === null ? index === 0 : option === chosen;
  return {
    role: 'radio',
    'aria-checked': option === chosen,
    tabIndex: stop ? 0 : -1,
    onKeyDown: (event: KeyboardEvent<HTMLElement>) => {
      const step = STEPS[event.key];
      if (step === undefined) return;
      event.preventDefault();
      const next = options[(index + step + options.length) % options.length] as T;
      onChoose(next);
      const siblings = event.currentTarget.parentElement?.querySelectorAll<HTMLElement>('[role="radio"]');
      siblings?.[options.indexOf(next)]?.focus();
    },
  } as const;
}
