import { useCallback, useRef, type Dispatch, type ReactNode, type SetStateAction } from 'react';
import { t } from '../../i18n/translate';
import { Icon } from '../../shell/LineIcon';
import { useMenuOpensUp } from '../common/use-menu-placement';
import { useOutsidePress } from '../common/use-outside-press';

export interface CardMenuItem {
  label: string;
  icon?: string;
  disabled?: boolean;
  onChoose: () => void;
}

// A history card's "more" menu: open while `open` says so, closed by a press
// outside it or by choosing an item (which then runs).
export function CardMenu({ items, open, setOpen }: { items: (CardMenuItem | false)[]; open: boolean; setOpen: Dispatch<SetStateAction<boolean>> }): ReactNode {
  const menu = useRef<HTMLDivElement>(null);
  const opensUp = useMenuOpensUp(menu, open);
  const close = useCallback(() => setOpen(false), [setOpen]);
  useOutsidePress(menu, open, close);
  return (
    <div className="history-menu" ref={menu}>
      <button type="button" title={t('common.more')} aria-label={t('common.more')} aria-expanded={open}
        onClick={() => setOpen((was) => !was)}>
        <Icon path="M3 7h.01M7 7h.01M11 7h.01" />
      </button>
      {open && (
        <ul className={opensUp ? 'popup-menu opens-up' : 'popup-menu'} role="menu">
          {items.map((item) => item && (
            <li key={item.label}>
              <button type="button" role="menuitem" disabled={item.disabled} onClick={() => {
                setOpen(false);
                item.onChoose();
              }}>
                {item.icon && <Icon path={item.icon} />}
                {item.label}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
