import { useCallback, useState } from 'react';
import { invoke } from '../bridge/bridge';
import type { PendingUpdate } from '../pages/page-props';
import type { UpdateStatus } from './Sidebar';
import { checkForUpdateManually, recordUpdateCheck, shouldCheckForUpdate } from './update-check';

const STATUS_RESET_MS = 3_000;

// The shell's update checks: the automatic one (with its cooldown), the
// manual one of the user menu, and what they found (the pending update, its
// badge and its toast).
export function useUpdates() {
  const [pendingUpdate, setPendingUpdate] = useState<PendingUpdate | null>(null);
  const [badge, setBadge] = useState(false);
  const [toast, setToast] = useState(false);
  const [status, setStatus] = useState<UpdateStatus>('idle');

  const apply = useCallback((update: PendingUpdate | null) => {
    setPendingUpdate(update);
    setBadge(update !== null);
    setToast(update !== null);
  }, []);

  // `onFocus`: run because the window gained focus (which logs what it does).
  const checkAutomatically = useCallback(
    async (onFocus: boolean) => {
      if (!shouldCheckForUpdate()) {
        if (onFocus) console.log('[App] Skipping update check (cooldown interval not elapsed)');
        return;
      }
      try {
        const update = await invoke('check_for_update');
        if (update) {
          recordUpdateCheck('success', update.version);
          if (onFocus) console.log(`[App] New version ${update.version} available`);
        } else {
          recordUpdateCheck('no-update');
        }
        apply(update);
      } catch (error) {
        recordUpdateCheck('error');
        if (onFocus) console.error('[App] Update check failed:', error);
      }
    },
    [apply],
  );

  // Ignored while a check runs; `onFound` runs when an update was found.
  const checkManually = useCallback(
    async (onFound: () => void) => {
      if (status === 'checking') return;
      setStatus('checking');
      let next: UpdateStatus;
      try {
        const update = await checkForUpdateManually();
        if (update === 'not-in-place') {
          next = 'not-in-place';
        } else {
          recordUpdateCheck(update ? 'success' : 'no-update', update?.version);
          apply(update);
          if (update) onFound();
          next = update ? 'idle' : 'up-to-date';
        }
      } catch (error) {
        console.error('[App] Manual update check failed:', error);
        recordUpdateCheck('error');
        next = 'error';
      }
      setStatus(next);
      if (next !== 'idle') setTimeout(() => setStatus('idle'), STATUS_RESET_MS);
    },
    [status, apply],
  );

  return {
    pendingUpdate,
    badge,
    toast,
    status,
    checkAutomatically,
    checkManually,
    closeToast: () => setToast(false),
    dismiss: () => {
      setBadge(false);
      setToast(false);
    },
    clear: () => apply(null),
  };
}
