import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke, type CommandResult } from '../../bridge/bridge';

// The memory folder's note list as `list_notes` gives it; only the newest
// answer is used, and a failure keeps the previous list.

export type NoteSummary = Omit<CommandResult<'list_notes'>[number], 'body_preview'> & { body_preview: string };

export function useNoteList(failureLog: string) {
  const [notes, setNotes] = useState<NoteSummary[]>([]);
  const [loading, setLoading] = useState(true);
  const list = useRef<NoteSummary[]>([]);
  const sequence = useRef(0);

  const reload = useCallback(() => {
    const current = ++sequence.current;
    invoke('list_notes').then(
      (loaded) => {
        if (current !== sequence.current) return;
        list.current = loaded;
        setNotes(loaded);
        setLoading(false);
      },
      (error: unknown) => {
        if (current !== sequence.current) return;
        console.warn(failureLog, error);
        setLoading(false);
      },
    );
  }, [failureLog]);

  const remove = useCallback((id: string) => {
    list.current = list.current.filter((note) => note.id !== id);
    setNotes(list.current);
  }, []);

  useEffect(() => reload(), [reload]);

  return useMemo(() => ({ notes, loading, list, reload, remove }), [notes, loading, reload, remove]);
}
