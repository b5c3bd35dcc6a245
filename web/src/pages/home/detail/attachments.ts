import type { TranslationKey } from '../../../i18n/translate';

// An output attachment of an assistant reply, as the output detail lists it.
export interface OutputAttachment {
  asset_id: string;
  display_name: string;
  media_type?: string | null;
  kind?: string | null;
  size_bytes?: number | null;
  availability?: string | null;
  previewable?: boolean | null;
}

const AVAILABLE = new Set(['', 'available', 'available_unverified', 'ready']);
export const isAvailable = (attachment: OutputAttachment) => AVAILABLE.has((attachment.availability ?? '').trim().toLowerCase());
export const isImage = (attachment: OutputAttachment) => attachment.kind === 'image' || (attachment.media_type ?? '').startsWith('image/');

export function availabilityText(attachment: OutputAttachment): TranslationKey | null {
  if (isAvailable(attachment)) return isImage(attachment) && !attachment.previewable ? 'transcription.history.outputPreviewUnsupported' : null;
  const availability = (attachment.availability ?? '').trim().toLowerCase();
  if (availability === 'missing' || availability === 'not_found') return 'transcription.history.outputAttachmentMissing';
  if (availability === 'changed' || availability === 'modified') return 'transcription.history.outputAttachmentChanged';
  return 'transcription.history.outputAttachmentUnavailable';
}

export function sizeText(bytes: number | null | undefined): string {
  if (!bytes || bytes <= 0) return '';
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  let value = bytes;
  let unit = '';
  for (const next of ['KB', 'MB', 'GB']) {
    if (unit !== '' && value < 1024) break;
    value /= 1024;
    unit = next;
  }
  return `${value < 10 ? value.toFixed(1) : value.toFixed(0)} ${unit}`;
}

const EXTENSION_LABELS: Record<string, string> = {
  jpeg: 'JPG', jpg: 'JPG', markdown: 'MD', md: 'MD', tif: 'TIFF', tiff: 'TIFF', yml: 'YAML', yaml: 'YAML',
};
const MEDIA_TYPE_LABELS: Record<string, string> = {
  'application/json': 'JSON', 'application/pdf': 'PDF', 'application/rtf': 'RTF', 'application/vnd.ms-excel': 'XLS',
  'application/vnd.ms-powerpoint': 'PPT',
  'application/vnd.openxmlformats-officedocument.presentationml.presentation': 'PPTX',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet': 'XLSX',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document': 'DOCX',
  'application/msword': 'DOC', 'application/x-yaml': 'YAML', 'application/yaml': 'YAML', 'text/yaml': 'YAML',
  'application/zip': 'ZIP', 'text/csv': 'CSV', 'text/html': 'HTML', 'text/markdown': 'MD', 'text/plain': 'TXT',
};
const SHORT_WORD = /^[a-z0-9]{1,8}$/i;
const extensionLabel = (extension: string) => EXTENSION_LABELS[extension.toLowerCase()] ?? extension.toUpperCase();

// A short type word for the attachment's card: its extension, else its media type, else its kind.
export function typeLabel(attachment: OutputAttachment): string {
  const name = attachment.display_name.toLowerCase();
  const tar = /\.(tar\.(?:gz|bz2|xz))$/.exec(name);
  const extension = tar ? tar[1] : name.includes('.') ? name.slice(name.lastIndexOf('.') + 1) : '';
  if (extension && (tar || SHORT_WORD.test(extension))) return extensionLabel(extension);
  const mediaType = (attachment.media_type ?? '').split(';')[0]?.trim().toLowerCase() ?? '';
  if (MEDIA_TYPE_LABELS[mediaType]) return MEDIA_TYPE_LABELS[mediaType];
  const [family, subtype = ''] = mediaType.split('/');
  const bare = subtype.replace(/^x-/, '');
  if (['audio', 'image', 'text', 'video'].includes(family ?? '') && SHORT_WORD.test(bare)) return extensionLabel(bare);
  const kind = (attachment.kind ?? '').replace(/[^a-z0-9]/gi, '').toUpperCase();
  return kind.length >= 1 && kind.length <= 12 ? kind : 'FILE';
}
