import { useEffect, useRef, type RefObject } from 'react';

// The keys of a drop-down menu of buttons, as a desktop's menus take them:
// Up and Down move between its entries (round from one end to the other),
// Home and End go to its ends, and Escape closes it and gives the focus back
// to the control that opened it.

const MOVES: Record<string, (at: number, count: number) => number> = {
  ArrowDown: (at, count) => (at + 1) % count,
  ArrowUp: (at, count) => (at <= 0 ? count - 1 : at - 1),
  Home: () => 0,
  End: (_at, count) => count - 1,
};

// The entries of `menu` itself (a submenu's are its own), in order.
export function menuEntries(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>('button:not([disabled])')].filter(
    (entry) => entry.closest('[role="menu"]') === menu,
  );
}

// Moves the focus among the entries of `menu` for a key that moves it; true when the key did.
export function moveInMenu(menu: HTMLElement, key: string): boolean {
  const move = MOVES[key];
  const entries = menuEntries(menu);
  if (!move || entries.length === 0) return false;
  const at = entries.indexOf(document.activeElement as HTMLElement);
  entries[move(at, entries.length)]?.focus();
  return true;
}

// While `open`: the menu's keys, on the focus in `menu` or on `trigger`.
// `onClose` closes the menu; Escape then focuses `trigger` when there is one.
export function useMenuKeys(
  menu: RefObject<HTMLElement | null>,
  options: { open: boolean; onClose: () => void; trigger?: RefObject<HTMLElement | null> },
): void {
  const { open, trigger } = options;
  const close = useRef(options.onClose);
  close.current = options.onClose;
  useEffect(() => {
    if (!open) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      const root = menu.current;
      // A submenu or control that took the key marks it.
      if (!root || event.defaultPrevented) return;
      const focus = document.activeElement;
      const ours = root.contains(focus) || (trigger?.current != null && focus === trigger.current);
      if (event.key === 'Escape') {
        event.preventDefault();
        close.current();
        trigger?.current?.focus();
      } else if (ours && moveInMenu(root, event.key)) {
        event.preventDefault();
      }
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [open, menu, trigger]);
}
