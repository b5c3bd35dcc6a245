import { useCallback, useRef, useState } from 'react';
import { errorText, invoke } from '../../bridge/bridge';
import {
  addEntry,
  editStillApplies,
  localDateText,
  removeEntry,
  replaceEntry,
  REVISION_CONFLICT,
  type DictionaryEntry,
  type DictionaryItem,
} from './dictionary-text';

// The user dictionary document of the memory center: its last loaded or
// written text and revision, and the three edits of the dialogs. Every write
// reloads the document first and sends the revision it read, so a change made
// elsewhere meanwhile is refused by the native side instead of overwritten.

export interface DictionaryDocument {
  content: string;
  revision: string;
}

// The dictionary as a card showed it when its dialog opened.
export interface DictionaryEditContext {
  item: DictionaryItem;
  baseContent: string;
  baseRevision: string;
}

export function useDictionary(onWritten: () => void) {
  const [document, setDocument] = useState<DictionaryDocument | null>(null);
  const loadSequence = useRef(0);

  const load = useCallback(async () => {
    const sequence = ++loadSequence.current;
    try {
      const loaded = await invoke('get_note', { id: 'dictionary' });
      if (sequence === loadSequence.current) setDocument({ content: loaded.content, revision: loaded.revision });
    } catch (error) {
      console.error('[MemoryCenter] failed to load dictionary memory file:', error);
    }
  }, []);

  // Applies `change` to the text on disk and writes it; an unchanged text is not written.
  const write = useCallback(
    async (change: (loaded: DictionaryDocument) => string) => {
      const loaded = await invoke('get_note', { id: 'dictionary' });
      const next = change(loaded);
      if (next === loaded.content) return;
      const saved = await invoke('save_core_memory_content', { memoryType: 'dictionary', content: next, expectedRevision: loaded.revision });
      loadSequence.current++;
      setDocument({ content: saved.content, revision: saved.revision });
      onWritten();
    },
    [onWritten],
  );

  const checkedAgainst = (context: DictionaryEditContext, loaded: DictionaryDocument) => {
    if (loaded.revision !== context.baseRevision && !editStillApplies(context.baseContent, loaded.content, context.item)) {
      throw new Error(REVISION_CONFLICT);
    }
  };

  const add = useCallback(
    (entry: DictionaryEntry) => write((loaded) => addEntry(loaded.content, entry, localDateText(new Date()))),
    [write],
  );
  const edit = useCallback(
    (context: DictionaryEditContext, entry: DictionaryEntry) =>
      write((loaded) => {
        checkedAgainst(context, loaded);
        return replaceEntry(loaded.content, context.item, entry, localDateText(new Date()));
      }),
    [write],
  );
  const remove = useCallback(
    (context: DictionaryEditContext) =>
      write((loaded) => {
        checkedAgainst(context, loaded);
        return removeEntry(loaded.content, context.item);
      }),
    [write],
  );

  return { document, load, add, edit, remove };
}

export function isRevisionConflict(error: unknown): boolean {
  return errorText(error).includes(REVISION_CONFLICT);
}
