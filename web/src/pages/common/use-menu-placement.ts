import { useLayoutEffect, useState, type RefObject } from 'react';

// The edge a pop-up may not cross: the nearest scrolling pane's, or the window's.
function clipBottom(element: HTMLElement): number {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const overflow = getComputedStyle(parent).overflowY;
    if (overflow === 'auto' || overflow === 'scroll' || overflow === 'hidden') {
      return Math.min(parent.getBoundingClientRect().bottom, window.innerHeight);
    }
  }
  return window.innerHeight;
}

// Whether an open menu must open upwards: it would cross the bottom edge of
// its pane (the last card's menu), and there is more room above its anchor.
export function useMenuOpensUp(menu: RefObject<HTMLElement | null>, open: boolean): boolean {
  const [up, setUp] = useState(false);
  useLayoutEffect(() => {
    const list = menu.current?.querySelector<HTMLElement>('.popup-menu');
    if (!open || !menu.current || !list) {
      setUp(false);
      return;
    }
    const anchor = menu.current.getBoundingClientRect();
    const bottom = clipBottom(menu.current);
    const height = list.getBoundingClientRect().height;
    setUp(anchor.bottom + height + 4 > bottom && anchor.top - height - 4 >= 0);
  }, [menu, open]);
  return up;
}
