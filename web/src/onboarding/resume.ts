// Where an onboarding left by this or an older version of the flow picks up again.
export const FLOW_VERSION = '6';
export const STEP_COUNT = 7;
export const ROLE_STEP = 4;
export const LAST_STEP = STEP_COUNT - 1;

export const STORAGE = {
  completed: 'hasCompletedOnboarding',
  seenWhatsNew: 'hasSeenWhatsNew_v0.7.0',
  stepIndex: 'onboardingStepIndex',
  flowVersion: 'onboardingFlowVersion',
  role: 'orv_user_role',
  roleDetail: 'orv_user_role_detail',
  roleSync: 'orv_user_role_sync_v1',
  roleEligible: 'orv_onboarding_role_collection_eligible_v1',
  rolePending: 'orv_onboarding_role_collection_pending_v1',
} as const;

// Older flows had fewer steps before the role step: version 4 lacked one, earlier ones two.
export function resumeStep(storedIndex: string | null, storedVersion: string | null): number {
  const parsed = storedIndex === null || storedIndex.trim() === '' ? NaN : Number(storedIndex);
  let index = Number.isInteger(parsed) && parsed >= 0 ? parsed : 0;
  const version = storedVersion === null ? NaN : Number(storedVersion);
  if (storedVersion !== FLOW_VERSION && version !== 5 && index >= 3) index += version === 4 ? 1 : 2;
  return index < STEP_COUNT ? index : 0;
}

export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch (error) {
    console.warn('[Onboarding] local storage unavailable:', key, error);
  }
}
