import { invoke } from '../bridge/bridge';
import type { PendingUpdate } from '../pages/page-props';

// The cooldown of the update checks: at most one check an hour, five minutes
// after a failed one. The last check is remembered in local storage.

export const UPDATE_METADATA_KEY = 'updateCheckMetadata';
export const CHECK_INTERVAL_MS = 3_600_000;
export const ERROR_RETRY_INTERVAL_MS = 300_000;

export type UpdateCheckResult = 'success' | 'no-update' | 'error';

interface UpdateCheckMetadata {
  lastUpdateCheckTime: string;
  lastCheckResult: UpdateCheckResult;
  lastAvailableVersion?: string;
}

export function shouldCheckForUpdate(now: number = Date.now()): boolean {
  let metadata: UpdateCheckMetadata | null;
  try {
    const stored = localStorage.getItem(UPDATE_METADATA_KEY);
    if (stored === null) return true;
    metadata = JSON.parse(stored) as UpdateCheckMetadata | null;
  } catch (error) {
    console.warn('Failed to parse update check metadata:', error);
    return true;
  }
  if (metadata === null) return true;
  const last = Date.parse(metadata.lastUpdateCheckTime);
  if (Number.isNaN(last) || last > now) return true;
  const interval = metadata.lastCheckResult === 'error' ? ERROR_RETRY_INTERVAL_MS : CHECK_INTERVAL_MS;
  return now - last >= interval;
}

// A check the user asked for: the release `check_for_update` found (null:
// none is newer), or 'not-in-place' for a build that cannot replace itself
// (a developer build or a distribution's package), which no check offers one.
export type ManualCheckOutcome = PendingUpdate | null | 'not-in-place';

export async function checkForUpdateManually(): Promise<ManualCheckOutcome> {
  if (!(await invoke('can_update_in_place'))) return 'not-in-place';
  return invoke('check_for_update');
}

export function recordUpdateCheck(result: UpdateCheckResult, version?: string, now: number = Date.now()): void {
  const metadata: UpdateCheckMetadata = {
    lastUpdateCheckTime: new Date(now).toISOString(),
    lastCheckResult: result,
    lastAvailableVersion: version,
  };
  try {
    localStorage.setItem(UPDATE_METADATA_KEY, JSON.stringify(metadata));
  } catch (error) {
    console.warn('Failed to record update check time:', error);
  }
}
