// Links inside answers: which ones name a knowledge file, and the note identifier.

export interface KnowledgeLinkTarget {
  href: string;
  identifier: string;
  label: string;
}

function decoded(text: string | null | undefined): string {
  const value = text ?? '';
  try {
    return decodeURIComponent(value).trim();
  } catch {
    return value.trim();
  }
}

const NOT_FILES = /^(https?|mailto|tel|data|javascript):/i;

function identifierOf(candidate: string): string | null {
  let path = candidate;
  const hash = path.indexOf('#');
  if (hash >= 0) path = path.slice(0, hash);
  const query = path.indexOf('?');
  if (query >= 0) path = path.slice(0, query);
  path = path.trim().replace(/\\/g, '/');
  if (path.startsWith('./')) path = path.slice(2);
  if (!path.toLowerCase().endsWith('.md') || path.includes('..')) return null;
  const marker = path.indexOf('/memory/knowledge/');
  if (marker >= 0) return `memory/knowledge/${path.slice(marker + '/memory/knowledge/'.length)}`;
  if (path.startsWith('memory/') || path.startsWith('knowledge/')) return path;
  if (path.startsWith('/') || path.startsWith('~') || /^[A-Za-z]:[\\/]/.test(path) || path.includes('/')) return null;
  return path;
}

// `href` is the address after the renderer's URL filter; `text` the link's plain text.
export function knowledgeLinkTarget(href: string | null | undefined, text: string): KnowledgeLinkTarget | null {
  const address = decoded(href);
  const label = decoded(text);
  if (!address && !label) return null;
  if (NOT_FILES.test(address)) return null;
  const identifier = identifierOf(address || label);
  if (!identifier) return null;
  return { href: address || label, identifier, label: label || identifier };
}

// An address the page itself serves: a relative path resolves to the page's
// own scheme and host, a "//host" address or any absolute one elsewhere does not.
export function isOwnAddress(address: string): boolean {
  try {
    const url = new URL(address, document.baseURI);
    return url.protocol === location.protocol && url.host === location.host;
  } catch {
    return false;
  }
}

export function isWebAddress(href: string | null | undefined): boolean {
  return /^https?:\/\//i.test(href ?? '');
}
