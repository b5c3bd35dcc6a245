import type { AppConfig } from '../../shell/config';

// The save path of the pages that edit the configuration: an immediate save,
// a delayed one after 500 ms of quiet (each edit restarts the wait; a newer
// save cancels one still waiting), a silent delayed one that shows nothing,
// and the status the page shows ("saved" for 2 s, "error" for 3 s).

export type SaveStatus = 'idle' | 'saving' | 'saved' | 'error';

export const SAVE_DELAY_MS = 500;
export const SAVED_SHOWN_MS = 2_000;
export const ERROR_SHOWN_MS = 3_000;

export interface AutosaveHooks {
  save: (config: AppConfig) => Promise<void>;
  // The configuration in memory now (a delayed save stores the newest one).
  current: () => AppConfig;
  // After a refused save: what the configuration held when the native side last took it.
  lastStored: () => AppConfig | null;
  replace: (config: AppConfig) => void;
  onStatus: (status: SaveStatus) => void;
  onSaved?: () => void;
}

export class Autosave {
  private pending: ReturnType<typeof setTimeout> | undefined;
  private statusTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly hooks: AutosaveHooks) {}

  // Resolves true when the configuration was stored.
  async now(config = this.hooks.current(), { silent = false } = {}): Promise<boolean> {
    this.cancel();
    if (!silent) this.show('saving');
    try {
      await this.hooks.save(config);
    } catch (error) {
      console.error('[Settings] Failed to save config:', error);
      this.revert(config);
      if (!silent) this.show('error', ERROR_SHOWN_MS);
      return false;
    }
    if (!silent) this.show('saved', SAVED_SHOWN_MS);
    this.hooks.onSaved?.();
    return true;
  }

  later({ silent = false } = {}): void {
    this.cancel();
    this.pending = setTimeout(() => {
      this.pending = undefined;
      void this.now(this.hooks.current(), { silent });
    }, SAVE_DELAY_MS);
  }

  cancel(): void {
    clearTimeout(this.pending);
    this.pending = undefined;
  }

  // A refusal found before saving (an invalid proxy address): nothing is stored.
  refuse(): void {
    this.cancel();
    this.show('error', ERROR_SHOWN_MS);
  }

  dispose(): void {
    this.cancel();
    clearTimeout(this.statusTimer);
  }

  private show(status: SaveStatus, forMs?: number): void {
    clearTimeout(this.statusTimer);
    this.hooks.onStatus(status);
    if (forMs !== undefined) this.statusTimer = setTimeout(() => this.hooks.onStatus('idle'), forMs);
  }

  // A refused value must not stay in memory: every later save, from any page,
  // would send it again and be refused too.
  private revert(refused: AppConfig): void {
    const stored = this.hooks.lastStored();
    if (!stored) return;
    const reverted = revertRefused(this.hooks.current(), refused, stored);
    if (reverted !== this.hooks.current()) this.hooks.replace(reverted);
  }
}

function same(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

// The configuration with each top-level setting that the refused save changed
// back at its stored value, unless it has been edited again since.
export function revertRefused(current: AppConfig, refused: AppConfig, stored: AppConfig): AppConfig {
  const keys = new Set([...Object.keys(refused), ...Object.keys(stored)] as (keyof AppConfig)[]);
  let reverted: Record<string, unknown> | null = null;
  for (const key of keys) {
    if (same(refused[key], stored[key]) || !same(current[key], refused[key])) continue;
    reverted ??= { ...current };
    reverted[key] = stored[key];
  }
  if (!reverted) return current;
  // A setting the stored copy lacks goes away again rather than staying as undefined.
  return Object.fromEntries(Object.entries(reverted).filter(([, value]) => value !== undefined)) as AppConfig;
}
