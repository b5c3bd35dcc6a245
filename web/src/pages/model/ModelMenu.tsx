import type { ReactNode } from 'react';
import { t } from '../../i18n/translate';

export interface MenuItem {
  key: string;
  name: string;
  selected: boolean;
  recommended?: boolean;
  tag?: string;
  // Not usable yet: muted, with its state and a download mark.
  pending?: string;
  onChoose: () => void;
}

export interface MenuGroup {
  label: string;
  provider: string;
  items: MenuItem[];
}

// The drop-down of a default-model card: optional "no model" entry, the groups, and the footer link.
export function ModelMenu({
  groups,
  none,
  emptyText,
  footer,
  onFooter,
}: {
  groups: MenuGroup[];
  none?: { selected: boolean; onChoose: () => void };
  emptyText?: string;
  footer: string;
  onFooter: () => void;
}) {
  return (
    <div className="model-menu" role="menu">
      {none && (
        <>
          <button type="button" role="menuitemradio" aria-checked={none.selected} className="model-menu-item" onClick={none.onChoose}>
            <span>{t('model.noLLM')}</span>
            {none.selected && <span aria-hidden="true">✓</span>}
          </button>
          <div className="model-menu-divider" />
        </>
      )}
      {groups.length === 0 && emptyText && <div className="model-menu-empty">{emptyText}</div>}
      {groups.map((group) => (
        <div key={group.label} className="model-menu-group" role="group" aria-label={group.label}>
          <div className="model-menu-label">{group.label}</div>
          {group.items.map((item) => (
            <button key={item.key} type="button" role="menuitemradio" aria-checked={item.selected}
              className={['model-menu-item', item.selected ? 'selected' : '', item.pending ? 'muted' : ''].join(' ').trim()} onClick={item.onChoose}>
              <span>{item.name}</span>
              {item.recommended && <span className="badge">{t('model.recommended')}</span>}
              {item.tag && <span className="badge">{item.tag}</span>}
              {item.pending && <span className="badge">{item.pending} ⤓</span>}
              {item.selected && <span aria-hidden="true">✓</span>}
            </button>
          ))}
        </div>
      ))}
      <div className="model-menu-divider" />
      <button type="button" className="model-menu-item model-menu-footer"
        onKeyDown={(event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          // Handled here, so the key does not also click the button or whatever takes focus next.
          event.preventDefault();
          onFooter();
        }} onClick={onFooter}>
        {footer}
      </button>
    </div>
  );
}

// A default-model card: title, the menu's trigger, and what stands under it.
export function DefaultModelCard({
  title,
  trigger,
  warning,
  open,
  onToggle,
  menu,
  below,
}: {
  title: string;
  trigger: string;
  warning: boolean;
  open: boolean;
  onToggle: () => void;
  menu: ReactNode;
  below: ReactNode;
}) {
  return (
    <div className="default-model-card" data-menu-open={open}>
      <div className="default-model-title">{title}</div>
      <div className="default-model-menu">
        <button type="button" className={warning ? 'model-trigger warning' : 'model-trigger'} aria-haspopup="menu" aria-expanded={open}
          aria-label={title} onClick={onToggle}>
          {warning && <span aria-hidden="true">⚠</span>}
          <span>{trigger}</span>
          <span aria-hidden="true">▾</span>
        </button>
        {open && menu}
      </div>
      <div className="default-model-below">{below}</div>
    </div>
  );
}
