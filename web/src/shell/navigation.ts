import type { NavigationPayload } from '../bridge/framework';
import type { PageId, SettingsSection } from '../pages/page-props';

// Pages of the main window and what "navigate-to-page" may open.
export type { PageId };

export const FRAME_PAGES: PageId[] = ['home', 'chat', 'library', 'model', 'ai', 'dictionary'];
const NAVIGABLE: ReadonlySet<string> = new Set(['home', 'ai', 'dictionary', 'model', 'settings']);
const SECTIONS: ReadonlySet<string> = new Set(['hotkey', 'recording', 'system', 'lab', 'about']);

export interface NavigationRequest {
  page: PageId;
  section?: SettingsSection;
}

// A page the main window may show, the settings layer included.
export function isShownPage(page: string): boolean {
  return page === 'settings' || (FRAME_PAGES as string[]).includes(page);
}

export function isSettingsSection(section: string): section is SettingsSection {
  return SECTIONS.has(section);
}

// The payload of "navigate-to-page": a page id or {page, section}; other pages are ignored.
export function readNavigationRequest(payload: NavigationPayload | null): NavigationRequest | null {
  const page = typeof payload === 'string' ? payload : payload?.page;
  if (typeof page !== 'string' || !NAVIGABLE.has(page)) return null;
  const section = typeof payload === 'object' && payload !== null ? payload.section : undefined;
  return { page: page as PageId, section: section !== undefined && isSettingsSection(section) ? section : undefined };
}
