// Pages of the main window and what "navigate-to-page" may open.
export type PageId = 'home' | 'chat' | 'library' | 'model' | 'ai' | 'dictionary' | 'settings';

export const FRAME_PAGES: PageId[] = ['home', 'chat', 'library', 'model', 'ai', 'dictionary'];
const NAVIGABLE: ReadonlySet<string> = new Set(['home', 'ai', 'dictionary', 'model', 'settings']);

export interface NavigationRequest {
  page: PageId;
  section?: string;
}

// The payload of "navigate-to-page": a page id or {page, section}; other pages are ignored.
export function readNavigationRequest(payload: unknown): NavigationRequest | null {
  const page = typeof payload === 'string' ? payload : (payload as { page?: unknown } | null)?.page;
  if (typeof page !== 'string' || !NAVIGABLE.has(page)) return null;
  const section = typeof payload === 'object' && payload !== null ? (payload as { section?: unknown }).section : undefined;
  return { page: page as PageId, section: typeof section === 'string' ? section : undefined };
}
