import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import { t } from '../../i18n/translate';
import type { SidebarFavouritesProps } from '../page-props';
import { CardIcon } from './CardIcon';
import { knowledgeNotes, noteIcon, noteTitle, type CardIcon as Icon } from './library-cards';
import { DOC_KEY_PREFIX, DOC_KEY_TYPE, dragGhost } from './LibraryPage';
import { movePin, readPins, renamePin, savePins } from './pins';
import { useFollowedNotes } from './use-memory-notes';

// The sidebar's favourites: pinned places in the user's order. Cards of the
// library are pinned by dropping them here; rows are reordered by dragging
// and removed through their context menu.

const PIN_KEY_TYPE = 'text/orv-pin-key';
const PIN_KEY_PREFIX = 'orv-pin-key:';

interface Row {
  key: string;
  label: string;
  icon: Icon;
}

const PRESETS: Record<string, () => Row> = {
  style: () => ({ key: 'style', label: t('memory.sidebar.style'), icon: 'style' }),
  dict: () => ({ key: 'dict', label: t('memory.sidebar.dictionary'), icon: 'dict' }),
  skills: () => ({ key: 'skills', label: t('nav.ai'), icon: 'skills' }),
};

function droppedKey(data: DataTransfer): string | null {
  const pin = data.getData(PIN_KEY_TYPE) || data.getData(DOC_KEY_TYPE);
  if (pin) return pin;
  const text = data.getData('text/plain');
  for (const prefix of [PIN_KEY_PREFIX, DOC_KEY_PREFIX]) {
    if (text.startsWith(prefix)) return text.slice(prefix.length) || null;
  }
  return null;
}

export function SidebarFavourites({ currentPage, activeView, activeItemId, onNavigate, onNavigateSkills }: SidebarFavouritesProps) {
  const [pins, setPins] = useState<string[]>(() => readPins(localStorage));
  const [dropIndex, setDropIndex] = useState<number | null>(null);
  const [menu, setMenu] = useState<{ key: string; x: number; y: number } | null>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const { notes } = useFollowedNotes('[SidebarFavorites] failed to list notes:');

  const change = (next: string[]) => {
    setPins(next);
    savePins(localStorage, next);
  };

  useEffect(() => {
    const onRenamed = (event: Event) => {
      const { oldId, newId } = (event as CustomEvent<{ oldId: string; newId: string }>).detail;
      setPins((current) => {
        const next = renamePin(current, oldId, newId);
        if (next !== current) savePins(localStorage, next);
        return next;
      });
    };
    window.addEventListener('orvane:memory-note-renamed', onRenamed);
    return () => window.removeEventListener('orvane:memory-note-renamed', onRenamed);
  }, []);

  useEffect(() => {
    if (!menu) return undefined;
    const close = () => setMenu(null);
    window.addEventListener('click', close);
    window.addEventListener('contextmenu', close, true);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('contextmenu', close, true);
    };
  }, [menu]);

  const known = knowledgeNotes(notes);
  const rows: Row[] = pins.flatMap((key) => {
    const preset = PRESETS[key];
    if (preset) return [preset()];
    const note = known.find((entry) => entry.id === key);
    return note ? [{ key, label: noteTitle(note), icon: noteIcon(note) }] : [];
  });

  const isActive = (key: string) => {
    if (key === 'skills') return currentPage === 'ai';
    if (currentPage !== 'dictionary') return false;
    if (key === 'style') return activeView === 'me' && !activeItemId;
    if (key === 'dict') return activeView === 'dict' && !activeItemId;
    return activeItemId === key;
  };

  const open = (key: string) => {
    if (key === 'skills') onNavigateSkills();
    else if (key === 'style') onNavigate({ view: 'me' });
    else if (key === 'dict') onNavigate({ view: 'dict' });
    else onNavigate({ view: 'topics', itemId: key });
  };

  const indexAt = (clientY: number) => {
    const elements = Array.from(listRef.current?.querySelectorAll('.favourite-row') ?? []);
    return elements.filter((element) => {
      const box = element.getBoundingClientRect();
      return box.top + box.height / 2 < clientY;
    }).length;
  };

  const onDragOver = (event: DragEvent) => {
    const types = Array.from(event.dataTransfer.types);
    if (![PIN_KEY_TYPE, DOC_KEY_TYPE, 'text/plain'].some((type) => types.includes(type))) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = types.includes(PIN_KEY_TYPE) ? 'move' : 'copy';
    setDropIndex(indexAt(event.clientY));
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    const key = droppedKey(event.dataTransfer);
    const index = indexAt(event.clientY);
    setDropIndex(null);
    if (!key) return;
    const target = rows[index]?.key ?? null;
    if (target === key) return;
    change(movePin(pins, key, target));
  };

  const onRowDragStart = (event: DragEvent, row: Row) => {
    event.dataTransfer.setData(PIN_KEY_TYPE, row.key);
    event.dataTransfer.setData('text/plain', PIN_KEY_PREFIX + row.key);
    event.dataTransfer.effectAllowed = 'move';
    dragGhost(event, row.label, 'favourite-drag-ghost', 12);
  };

  const onContextMenu = (event: MouseEvent, key: string) => {
    event.preventDefault();
    event.stopPropagation();
    setMenu({ key, x: event.clientX, y: event.clientY });
  };

  return (
    <section className="sidebar-favourites">
      <h3 className="sidebar-favourites-title">{t('sidebar.favorites')}</h3>
      <ul
        ref={listRef}
        className="favourites-list"
        onDragOver={onDragOver}
        onDrop={onDrop}
        onDragLeave={(event) => {
          if (!(event.relatedTarget instanceof Node) || !listRef.current?.contains(event.relatedTarget)) setDropIndex(null);
        }}
      >
        {rows.map((row, index) => (
          <li key={row.key} className="favourite-row" data-pin-key={row.key}>
            {dropIndex === index && <span className="favourite-drop-line" aria-hidden="true" />}
            <button
              type="button"
              draggable
              className={isActive(row.key) ? 'favourite-entry active' : 'favourite-entry'}
              title={row.label}
              onClick={() => open(row.key)}
              onDragStart={(event) => onRowDragStart(event, row)}
              onContextMenu={(event) => onContextMenu(event, row.key)}
            >
              <CardIcon icon={row.icon} />
              <span className="favourite-label">{row.label}</span>
            </button>
          </li>
        ))}
        {dropIndex !== null && dropIndex >= rows.length && (
          <li className="favourite-drop-end" aria-hidden="true">
            <span className="favourite-drop-line" />
          </li>
        )}
      </ul>
      {menu && (
        <div className="favourite-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              change(pins.filter((pin) => pin !== menu.key));
              setMenu(null);
            }}
          >
            {t('sidebar.unpin')}
          </button>
        </div>
      )}
    </section>
  );
}
