import { t } from '../../i18n/translate';
import type { MemoryPosition } from '../page-props';
import type { NoteSummary } from '../memory/use-note-list';

// What the library page and the sidebar favourites show for the memory
// folder: the two core views, the built-in notes, the skills page and the
// other notes.

export type CardIcon = 'style' | 'dict' | 'person' | 'document' | 'skills';

export interface LibraryCard {
  dragKey: string | null;
  icon: CardIcon;
  title: string;
  entries: string[];
  excerpt: string;
  target: MemoryPosition | 'skills';
}

const CORE_TYPES = new Set(['style', 'user', 'preference', 'dictionary']);
const ROLE_ORDER = ['about_me', 'business_faq'];

export function knowledgeNotes(notes: NoteSummary[]): NoteSummary[] {
  return notes.filter((note) => !CORE_TYPES.has(note.type));
}

export function noteTitle(note: NoteSummary): string {
  if (note.always_load_role === 'business_faq') return t('library.businessFaqTitle');
  return note.title || t('memory.sidebar.untitled');
}

export function noteIcon(note: NoteSummary): CardIcon {
  return note.always_load_role === 'about_me' ? 'person' : 'document';
}

export function libraryCards(notes: NoteSummary[]): LibraryCard[] {
  const usable = knowledgeNotes(notes);
  const builtin = usable
    .filter((note) => note.always_load_role)
    .sort((a, b) => ROLE_ORDER.indexOf(a.always_load_role ?? '') - ROLE_ORDER.indexOf(b.always_load_role ?? ''));
  const others = usable
    .filter((note) => !note.always_load_role)
    .sort((a, b) => (a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0));
  return [
    { dragKey: 'style', icon: 'style', title: t('memory.sidebar.style'), entries: [], excerpt: t('memory.center.styleDesc'), target: { view: 'me' } },
    { dragKey: 'dict', icon: 'dict', title: t('memory.sidebar.dictionary'), entries: [], excerpt: t('memory.center.dictionaryDesc'), target: { view: 'dict' } },
    ...builtin.map((note) => ({
      dragKey: note.id,
      icon: noteIcon(note),
      title: noteTitle(note),
      entries: [],
      excerpt: note.always_load_role === 'about_me' ? t('library.aboutMeExcerpt') : t('library.businessFaqExcerpt'),
      target: { view: 'topics', itemId: note.id },
    })),
    { dragKey: null, icon: 'skills', title: t('nav.ai'), entries: [], excerpt: t('ai.skills.subtitle'), target: 'skills' },
    ...others.map((note) => {
      const headings = note.description ? [] : (note.heading_titles ?? []);
      return {
        dragKey: note.id,
        icon: 'document' as const,
        title: noteTitle(note),
        entries: headings,
        excerpt: note.description ?? (headings.length === 0 ? note.body_preview : ''),
        target: { view: 'topics', itemId: note.id },
      };
    }),
  ];
}

const ICON_PATHS: Record<CardIcon, string> = {
  style: 'M3 12l2-6 5-4 2 2-4 5z M3 12l3-1',
  dict: 'M3 2h7a1 1 0 011 1v10H4a1 1 0 01-1-1z M5 5h4 M5 8h4',
  person: 'M7 7a2.5 2.5 0 100-5 2.5 2.5 0 000 5z M2.5 13a4.5 4.5 0 019 0',
  document: 'M3 1.5h5l3 3v8H3z M8 1.5v3h3',
  skills: 'M7 1l1.6 3.6L12.5 5l-2.9 2.6.8 3.9L7 9.6 3.6 11.5l.8-3.9L1.5 5l3.9-.4z',
};

export function iconPath(icon: CardIcon): string {
  return ICON_PATHS[icon];
}
