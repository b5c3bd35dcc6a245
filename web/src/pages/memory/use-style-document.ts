import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke } from '../../bridge/bridge';
import type { MemoryDocument } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import { REVISION_CONFLICT } from './dictionary-text';

// The style document of the memory center: one profile note, saved 700 ms
// after the last change or when the editor loses focus. A save sends the
// revision the form was loaded from; a newer revision on disk is never
// overwritten while the form has unsaved edits: the page shows both and lets
// the user choose.

const AUTOSAVE_MS = 700;

const normalise = (text: string) => text.replaceAll('\r\n', '\n').trim();

export interface StyleForm {
  profileNote: string;
  loading: boolean;
  saving: boolean;
  error: string | null;
  conflict: MemoryDocument | null;
  editorKey: string;
}

export function useStyleDocument(onSaved: () => void) {
  const [form, setForm] = useState<StyleForm>({
    profileNote: '',
    loading: true,
    saving: false,
    error: null,
    conflict: null,
    editorKey: 'style:initial',
  });
  const profileNote = useRef('');
  const baseRevision = useRef<string | null>(null);
  const lastSaved = useRef('');
  const loadSequence = useRef(0);
  const running = useRef(false);
  const again = useRef(false);
  const stateRef = useRef(form);
  stateRef.current = form;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Read after an await, where the compiler would take it as unchanged.
  const wantsAgain = () => again.current;
  const onSavedRef = useRef(onSaved);
  onSavedRef.current = onSaved;

  const update = useCallback((patch: Partial<StyleForm>) => setForm((previous) => ({ ...previous, ...patch })), []);

  const adopt = useCallback(
    (document: MemoryDocument) => {
      const text = normalise(document.content);
      profileNote.current = text;
      baseRevision.current = document.revision;
      lastSaved.current = text;
      update({ profileNote: text, conflict: null, error: null, editorKey: `style:${document.revision}`, loading: false });
    },
    [update],
  );

  const load = useCallback(async () => {
    const sequence = ++loadSequence.current;
    try {
      const document = await invoke('get_note', { id: 'style' });
      if (sequence !== loadSequence.current) return;
      if (document.revision === baseRevision.current) {
        update({ conflict: null, loading: false });
        return;
      }
      if (baseRevision.current !== null && profileNote.current.trim() !== lastSaved.current) {
        update({ conflict: document, loading: false });
        return;
      }
      adopt(document);
    } catch (error) {
      if (sequence !== loadSequence.current) return;
      console.error('[MemoryCenter] failed to load profile memory files:', error);
      update({ error: errorText(error), loading: false });
    }
  }, [adopt, update]);

  // A refused save shows the newer version beside the draft.
  const handleFailure = useCallback(async (error: unknown) => {
    const text = errorText(error);
    if (!text.includes(REVISION_CONFLICT)) {
      update({ error: text });
      return;
    }
    const sequence = ++loadSequence.current;
    try {
      const document = await invoke('get_note', { id: 'style' });
      if (sequence === loadSequence.current) update({ conflict: document });
    } catch {
      update({ error: t('memory.center.externalCoreConflict') });
    }
  }, [update]);

  const saveText = useCallback(async (text: string, expectedRevision: string | null) => {
    loadSequence.current++;
    const saved = await invoke('save_core_memory_content', { memoryType: 'style', content: text, expectedRevision });
    baseRevision.current = saved.revision;
    lastSaved.current = text;
    update({ conflict: null, error: null });
    onSavedRef.current();
  }, [update]);

  const save = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    update({ saving: true });
    try {
      do {
        again.current = false;
        const text = profileNote.current.trim();
        if (text === lastSaved.current) break;
        await saveText(text, baseRevision.current);
      } while (wantsAgain());
    } catch (error) {
      await handleFailure(error);
    } finally {
      running.current = false;
      update({ saving: false });
    }
  }, [handleFailure, saveText, update]);

  const canAutosave = () => {
    const state = stateRef.current;
    return (
      !state.loading &&
      !running.current &&
      state.conflict === null &&
      baseRevision.current !== null &&
      profileNote.current.trim() !== lastSaved.current
    );
  };

  const change = useCallback((text: string) => {
    profileNote.current = text;
    setForm((previous) => ({ ...previous, profileNote: text }));
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      if (canAutosave()) void save();
      else if (running.current) again.current = true;
    }, AUTOSAVE_MS);
  }, [save]);

  const blur = useCallback(() => {
    if (canAutosave()) void save();
  }, [save]);

  const useDiskVersion = useCallback(async () => {
    const sequence = ++loadSequence.current;
    try {
      const document = await invoke('get_note', { id: 'style' });
      if (sequence === loadSequence.current) adopt(document);
    } catch (error) {
      update({ error: errorText(error) });
    }
  }, [adopt, update]);

  const keepMyVersion = useCallback(async () => {
    update({ saving: true });
    try {
      const document = await invoke('get_note', { id: 'style' });
      const text = profileNote.current.trim();
      await saveText(text, document.revision);
    } catch (error) {
      await handleFailure(error);
    } finally {
      update({ saving: false });
    }
  }, [handleFailure, saveText, update]);

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  return { form, load, change, blur, useDiskVersion, keepMyVersion };
}
