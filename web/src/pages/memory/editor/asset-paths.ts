import type { KnowledgeAsset } from '../../../bridge/native.generated';

// What the knowledge editor accepts as attachment paths and link targets, and
// how it checks what the native side answers for a committed upload. Only
// paths inside the note folder's asset store may be previewed or kept as
// attachments; anything that could reach another file or a temporary address
// is refused or flagged.

export type { KnowledgeAsset };

const CURRENT_PREFIX = './assets/';
const LEGACY_PREFIX = './.assets/';
const PERCENT_ESCAPE = /%[0-9a-f]{2}/i;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;
const DRIVE = /^[a-z]:[/\\]/i;

export function isManagedPath(path: string): boolean {
  const prefix = path.startsWith(CURRENT_PREFIX) ? CURRENT_PREFIX : path.startsWith(LEGACY_PREFIX) ? LEGACY_PREFIX : null;
  if (prefix === null || /[?#\\]/.test(path)) return false;
  const name = path.slice(prefix.length);
  if (name === '' || name.includes('/')) return false;
  let decoded: string;
  try {
    decoded = decodeURIComponent(name);
  } catch {
    return false;
  }
  return (
    decoded !== '' &&
    decoded !== '.' &&
    decoded !== '..' &&
    !/[/\\\0]/.test(decoded) &&
    !PERCENT_ESCAPE.test(decoded) &&
    !CONTROL.test(decoded)
  );
}

export type ImageSourceClass = 'ephemeral' | 'remote' | 'managed' | 'unsupported';

export function imageSourceClass(source: string): ImageSourceClass {
  const trimmed = source.trim();
  const lower = trimmed.toLowerCase();
  if (lower.startsWith('blob:') || lower.startsWith('data:') || lower.startsWith('file:')) return 'ephemeral';
  if (lower.startsWith('https://') || lower.startsWith('http://')) return 'remote';
  return isManagedPath(trimmed) ? 'managed' : 'unsupported';
}

export type LinkTargetClass = 'relative' | 'managed' | 'external' | 'unsafe';

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;
const EXTERNAL_SCHEMES = new Set(['http', 'https', 'mailto', 'tel']);

function decodeAtMostTwice(target: string): string | null {
  let text = target;
  for (let pass = 0; pass < 2; pass++) {
    let decoded: string;
    try {
      decoded = decodeURIComponent(text);
    } catch {
      return null;
    }
    if (decoded === text) break;
    text = decoded;
  }
  return text;
}

export function linkTargetClass(target: string): LinkTargetClass {
  const trimmed = target.trim();
  if (trimmed === '' || trimmed.startsWith('#')) return 'relative';
  if (isManagedPath(trimmed)) return 'managed';
  const decoded = decodeAtMostTwice(trimmed);
  if (decoded === null) return 'unsafe';
  const text = decoded.trim();
  if (
    text === '' ||
    CONTROL.test(text) ||
    text.startsWith('/') ||
    text.startsWith('\\') ||
    text.startsWith('~/') ||
    text.startsWith('~\\') ||
    DRIVE.test(text) ||
    text.replaceAll('\\', '/').split('/').includes('..')
  ) {
    return 'unsafe';
  }
  const scheme = SCHEME.exec(text);
  if (!scheme) return 'relative';
  return EXTERNAL_SCHEMES.has((scheme[1] as string).toLowerCase()) ? 'external' : 'unsafe';
}

// Markdown link and image targets, each after an optional "<".
const MARKDOWN_TARGETS = /\]\(\s*<?([^)\s>]*)/g;
const EPHEMERAL_TARGET = /^(?:blob:|data:|file:|\/|\\|[a-z]:[/\\])/i;

function markdownTarget(markdown: string): string {
  const trimmed = markdown.trim();
  const open = trimmed.lastIndexOf('](');
  if (open < 0) return '';
  const close = trimmed.indexOf(')', open + 2);
  return trimmed.slice(open + 2, close < 0 ? undefined : close).trim();
}

function isImageAsset(asset: KnowledgeAsset): boolean {
  return asset.kind.toLowerCase() === 'image' || asset.mimeType.toLowerCase().startsWith('image/');
}

// Throws the first rule a committed asset breaks.
export function validateCommittedAsset(asset: KnowledgeAsset): KnowledgeAsset {
  if (!asset.relativePath.startsWith(CURRENT_PREFIX) || !isManagedPath(asset.relativePath)) {
    throw new Error('The attachment service returned an invalid managed path');
  }
  for (const match of asset.markdown.matchAll(MARKDOWN_TARGETS)) {
    if (EPHEMERAL_TARGET.test(match[1] as string)) throw new Error('The attachment service returned an ephemeral Markdown URL');
  }
  if (markdownTarget(asset.markdown) !== asset.relativePath) {
    throw new Error('The attachment Markdown does not match the committed path');
  }
  if (asset.displayName.trim() === '') throw new Error('The attachment service returned an empty display name');
  if (!Number.isSafeInteger(asset.sizeBytes) || asset.sizeBytes < 0) {
    throw new Error('The attachment service returned an invalid byte length');
  }
  if (asset.markdown.trimStart().startsWith('![') !== isImageAsset(asset)) {
    throw new Error('The attachment Markdown kind does not match its media type');
  }
  return asset;
}

// The name an attachment is shown by in messages and file tokens.
export function attachmentName(source: string, alt: string, fallback: string): string {
  const byAlt = () => alt.trim() || fallback;
  const sourceClass = imageSourceClass(source);
  if (sourceClass === 'ephemeral' || sourceClass === 'unsupported') return byAlt();
  let path = source.trim();
  if (sourceClass === 'remote') {
    try {
      path = new URL(path).pathname;
    } catch {
      return byAlt();
    }
  }
  const segment = path.split('/').pop() ?? '';
  try {
    return decodeURIComponent(segment).trim() || byAlt();
  } catch {
    return byAlt();
  }
}
