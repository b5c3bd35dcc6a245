// The user dictionary as the memory center reads and writes it: a Markdown
// text of date headings and one entry per line, either a term or a rule
// "from → to". Writes keep the file's line endings, byte-order mark and final
// line ending, so an edit changes only the lines it means to.

export const REVISION_CONFLICT = 'MEMORY_REVISION_CONFLICT';

export type DictionaryEntry = { type: 'term'; term: string } | { type: 'rule'; from: string; to: string };

export type DictionaryItem = DictionaryEntry & { key: string; changedDate: string | null };

export interface DictionaryGroup {
  key: string;
  label: string;
  items: DictionaryItem[];
}

const HEADING = /^#{1,6}\s+(.+)$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const UNDATED_HEADING = '未记录时间';
const BULLET = /^[-*•]\s*/;
const SEPARATOR = /\s*(?:→|->|=>|改成|纠正为)\s*/;
const PROSE_MARKS = /[：:。？！]/;
const MAX_TERM_LENGTH = 28;

export function entryKey(entry: DictionaryEntry): string {
  return entry.type === 'term' ? `term:${entry.term.trim()}` : `rule:${entry.from.trim()}:${entry.to.trim()}`;
}

// The entry one line stands for, or null for headings, prose and blank lines.
function parseLine(line: string): DictionaryEntry | null {
  const rest = line.replace(BULLET, '');
  if (rest === '') return null;
  const pieces = rest.split(SEPARATOR).filter((piece) => piece !== '');
  if (pieces.length >= 2) {
    const from = (pieces[0] as string).trim();
    const to = pieces.slice(1).join(' ').trim();
    return from === '' || to === '' ? null : { type: 'rule', from, to };
  }
  const term = pieces[0];
  if (term === undefined || term.length > MAX_TERM_LENGTH || PROSE_MARKS.test(term)) return null;
  return { type: 'term', term };
}

// A heading line changes the current date: a date sets it, "未记录时间" clears it,
// any other heading leaves it. Returns undefined for lines that are no heading.
function headingDate(line: string, current: string | null): string | null | undefined {
  const heading = HEADING.exec(line);
  if (!heading) return undefined;
  const text = (heading[1] as string).trim();
  if (text === UNDATED_HEADING) return null;
  return DATE.test(text) ? text : current;
}

export function parseDictionary(text: string): DictionaryItem[] {
  const items: DictionaryItem[] = [];
  const seen = new Set<string>();
  let date: string | null = null;
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    const heading = headingDate(line, date);
    if (heading !== undefined) {
      date = heading;
      continue;
    }
    const entry = parseLine(line);
    if (!entry) continue;
    const key = entryKey(entry);
    if (seen.has(key)) continue;
    seen.add(key);
    items.push({ ...entry, key, changedDate: date });
  }
  return items;
}

export function localDateText(date: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export interface GroupLabels {
  today: string;
  yesterday: string;
  undated: string;
}

function dateLabel(date: string, now: Date, labels: GroupLabels): string {
  if (date === localDateText(now)) return labels.today;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (date === localDateText(yesterday)) return labels.yesterday;
  const [year, month, day] = date.split('-').map(Number) as [number, number, number];
  const parsed = new Date(year, month - 1, day);
  if (Number.isNaN(parsed.getTime())) return date;
  return parsed.toLocaleDateString('zh-CN', { month: 'short', day: 'numeric' });
}

// Dated groups newest first, then the undated ones; file order within a group.
export function groupDictionary(items: DictionaryItem[], now: Date, labels: GroupLabels): DictionaryGroup[] {
  const byDate = new Map<string, DictionaryItem[]>();
  const undated: DictionaryItem[] = [];
  for (const item of items) {
    if (item.changedDate === null) {
      undated.push(item);
      continue;
    }
    const list = byDate.get(item.changedDate) ?? [];
    list.push(item);
    byDate.set(item.changedDate, list);
  }
  const groups = [...byDate.keys()]
    .sort((a, b) => (a < b ? 1 : a > b ? -1 : 0))
    .map((date) => ({ key: date, label: dateLabel(date, now, labels), items: byDate.get(date) as DictionaryItem[] }));
  if (undated.length > 0) groups.push({ key: 'undated', label: labels.undated, items: undated });
  return groups;
}

// The lines of a text with what a write has to put back around them.
interface LineLayout {
  mark: string;
  ending: string;
  finalEnding: boolean;
  lines: string[];
}

function splitLines(text: string): LineLayout {
  const mark = text.startsWith('\uFEFF') ? '\uFEFF' : '';
  const body = mark ? text.slice(1) : text;
  const ending = body.includes('\r\n') ? '\r\n' : body.includes('\r') ? '\r' : '\n';
  const finalEnding = body.endsWith('\n') || body.endsWith('\r');
  const lines = body.split(/\r\n|\n|\r/);
  if (finalEnding) lines.pop();
  return { mark, ending, finalEnding, lines };
}

function joinLines(layout: LineLayout): string {
  if (layout.lines.length === 0) return layout.mark;
  return layout.mark + layout.lines.join(layout.ending) + (layout.finalEnding ? layout.ending : '');
}

export function entryLine(entry: DictionaryEntry): string {
  return entry.type === 'rule' ? `${entry.from.trim()} → ${entry.to.trim()}` : entry.term.trim();
}

function lineKey(line: string): string | null {
  const trimmed = line.trim();
  if (HEADING.test(trimmed)) return null;
  const entry = parseLine(trimmed);
  return entry ? entryKey(entry) : null;
}

function insertUnderToday(layout: LineLayout, entry: DictionaryEntry, today: string): void {
  const { lines } = layout;
  const line = entryLine(entry);
  const headingAt = lines.findIndex((candidate) => {
    const heading = HEADING.exec(candidate.trim());
    return heading !== null && (heading[1] as string).trim() === today;
  });
  if (headingAt < 0) {
    const wasEmpty = lines.length === 0 || (lines.length === 1 && lines[0] === '');
    const head = [`# ${today}`, '', line];
    if (wasEmpty) {
      layout.lines = head;
    } else {
      lines.unshift(...head, '');
    }
    return;
  }
  let at = headingAt + 1;
  if (lines[at] !== undefined && (lines[at] as string).trim() === '') at += 1;
  const following = lines[at];
  const spacer = following !== undefined && HEADING.test(following.trim()) ? [''] : [];
  lines.splice(at, 0, line, ...spacer);
}

function linesWithKey(lines: string[], key: string): number[] {
  return lines.flatMap((line, index) => (lineKey(line) === key ? [index] : []));
}

export function addEntry(text: string, entry: DictionaryEntry, today: string): string {
  const key = entryKey(entry);
  if (parseDictionary(text).some((item) => item.key === key)) return text;
  const layout = splitLines(text);
  insertUnderToday(layout, entry, today);
  return joinLines(layout);
}

function removeUniqueLine(layout: LineLayout, key: string): void {
  const found = linesWithKey(layout.lines, key);
  if (found.length !== 1) throw new Error(REVISION_CONFLICT);
  layout.lines.splice(found[0] as number, 1);
}

export function replaceEntry(text: string, oldItem: DictionaryEntry, newItem: DictionaryEntry, today: string): string {
  const oldKey = entryKey(oldItem);
  const newKey = entryKey(newItem);
  if (oldKey === newKey) return text;
  const layout = splitLines(text);
  removeUniqueLine(layout, oldKey);
  if (linesWithKey(layout.lines, newKey).length === 0) insertUnderToday(layout, newItem, today);
  return joinLines(layout);
}

export function removeEntry(text: string, item: DictionaryEntry): string {
  const key = entryKey(item);
  if (!parseDictionary(text).some((entry) => entry.key === key)) return text;
  const layout = splitLines(text);
  removeUniqueLine(layout, key);
  return joinLines(layout);
}

// An edit from a card opened on `baseContent` may go on against a newer text
// only when the edited entry stands on exactly one line in both.
export function editStillApplies(baseContent: string, current: string, item: DictionaryEntry): boolean {
  const key = entryKey(item);
  return linesWithKey(splitLines(baseContent).lines, key).length === 1 && linesWithKey(splitLines(current).lines, key).length === 1;
}
