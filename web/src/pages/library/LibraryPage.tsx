import type { DragEvent } from 'react';
import { t } from '../../i18n/translate';
import type { LibraryPageProps } from '../page-props';
import { CardIcon } from './CardIcon';
import { libraryCards, type LibraryCard } from './library-cards';
import './library.css';
import { useFollowedNotes } from './use-memory-notes';

// The library: every source the assistant may consult, as cards that open
// their place and can be dragged onto the sidebar as favourites.

export const DOC_KEY_TYPE = 'text/orv-doc-key';
export const DOC_KEY_PREFIX = 'orv-doc-key:';
const VISIBLE_ENTRIES = 3;

// A drag image with the title, removed once the drag has started.
export function dragGhost(event: DragEvent, label: string, className: string, grab: number): void {
  const ghost = document.createElement('div');
  ghost.className = className;
  ghost.textContent = label;
  document.body.append(ghost);
  event.dataTransfer.setDragImage(ghost, grab, grab);
  setTimeout(() => ghost.remove(), 0);
}

function Card({ card, onOpen }: { card: LibraryCard; onOpen: () => void }) {
  const onDragStart = (event: DragEvent) => {
    if (card.dragKey === null) return;
    event.dataTransfer.setData(DOC_KEY_TYPE, card.dragKey);
    event.dataTransfer.setData('text/plain', DOC_KEY_PREFIX + card.dragKey);
    event.dataTransfer.effectAllowed = 'copy';
    dragGhost(event, card.title, 'library-drag-ghost', 14);
  };
  const rest = card.entries.length - VISIBLE_ENTRIES;
  return (
    <div className="library-card" draggable={card.dragKey !== null} onDragStart={onDragStart} data-card-key={card.dragKey ?? 'skills'}>
      <button type="button" className="library-card-open" onClick={onOpen}>
        <CardIcon icon={card.icon} />
        <span className="library-card-title">{card.title}</span>
        <span className="library-card-arrow" aria-hidden="true">›</span>
      </button>
      {card.entries.length > 0 ? (
        <ul className="library-card-entries">
          {card.entries.slice(0, VISIBLE_ENTRIES).map((entry, index) => (
            <li key={index}>{entry}</li>
          ))}
          {rest > 0 && <li className="library-card-more">+{rest}</li>}
        </ul>
      ) : (
        card.excerpt && <p className="library-card-excerpt">{card.excerpt}</p>
      )}
    </div>
  );
}

export function LibraryPage({ onNavigateMemory, onNavigateSkills, onOpenLibraryDir }: LibraryPageProps) {
  const { notes } = useFollowedNotes('[LibraryPage] failed to list notes:');
  const cards = libraryCards(notes);
  return (
    <div className="library-page">
      <header className="page-toolbar">
        <h2>{t('sidebar.library')}</h2>
        <div className="page-toolbar-actions">
          <button type="button" className="button-primary" onClick={() => onNavigateMemory({ view: 'topics', action: 'add' })}>
            {t('library.add')}
          </button>
          <button type="button" className="button-secondary" title={t('library.openFolderTitle')} aria-label={t('common.openDirectory')} onClick={onOpenLibraryDir}>
            <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
              <path d="M1.5 3.5h4l1 1.5h6v6.5h-11z" fill="none" stroke="currentColor" />
            </svg>
          </button>
        </div>
      </header>
      <div className="library-scroll">
        <p className="memory-intro">{t('library.subtitle')}</p>
        <div className="library-grid">
          {cards.map((card) => (
            <Card
              key={card.dragKey ?? 'skills'}
              card={card}
              onOpen={() => (card.target === 'skills' ? onNavigateSkills() : onNavigateMemory(card.target))}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
