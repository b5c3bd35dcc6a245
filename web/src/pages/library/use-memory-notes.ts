import { useEffect } from 'react';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { useNoteList } from '../memory/use-note-list';

// The note list, followed through "memory-changed" and window focus.
export function useFollowedNotes(failureLog: string) {
  const notes = useNoteList(failureLog);
  const { reload } = notes;
  useBridgeEvent('memory-changed', () => reload());
  useEffect(() => {
    window.addEventListener('focus', reload);
    return () => window.removeEventListener('focus', reload);
  }, [reload]);
  return notes;
}
