import type { AppConfig } from '../../../shell/config';

// Whether a user is signed in to the maker's account.
export function isSignedIn(config: AppConfig): boolean {
  return Boolean(config.auth?.user?.id);
}
