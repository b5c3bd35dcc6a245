import type { ChatMessage } from '../../bridge/native.generated';

// The texts of a message that the bubbles show and copy.

export type ContentBlock = ChatMessage['content'][number];

const texts = (content: ContentBlock[]) => content.flatMap((block) => (block.type === 'text' ? [block.text] : []));

// The "text" blocks joined by an empty line, trimmed.
export function copyText(content: ContentBlock[]): string {
  return texts(content).join('\n\n').trim();
}

// What a user bubble shows: the text blocks as they are.
export function userText(content: ContentBlock[]): string {
  return texts(content).join('\n\n');
}

const LONG_LINES = 6;
const LONG_UNITS = 260;

// Clamped until expanded: more than 6 lines or more than 260 UTF-16 units.
export function isLongText(text: string): boolean {
  const normalised = text.replace(/\r\n?/g, '\n');
  return normalised.split('\n').length > LONG_LINES || normalised.length > LONG_UNITS;
}

export function hasShownContent(content: ContentBlock[]): boolean {
  return content.some((block) => block.type === 'text' || block.type === 'image');
}

// "14:05" for a valid positive timestamp, else nothing.
export function messageTime(timestamp: number): string | null {
  if (!Number.isFinite(timestamp) || timestamp <= 0) return null;
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return null;
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}
