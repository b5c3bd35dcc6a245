import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppConfig } from '../../src/shell/config';
import { Autosave, revertRefused, type SaveStatus } from '../../src/pages/common/autosave';

// The pages' save path over a native side that takes or refuses the configuration.
function harness(refuse: (config: AppConfig) => boolean = () => false) {
  let memory: AppConfig = { language: 'zh' };
  let stored: AppConfig = { ...memory };
  const saves: AppConfig[] = [];
  const statuses: SaveStatus[] = [];
  const autosave = new Autosave({
    save: async (config) => {
      saves.push(config);
      if (refuse(config)) throw 'CONFIG_INVALID';
      stored = config;
    },
    current: () => memory,
    lastStored: () => stored,
    replace: (config) => (memory = config),
    onStatus: (status) => statuses.push(status),
  });
  return {
    autosave,
    saves,
    statuses,
    edit: (patch: AppConfig) => (memory = { ...memory, ...patch }),
    memory: () => memory,
  };
}

describe('the save path of the settings pages', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('several delayed edits within 500 ms make one save of the last state', async () => {
    const page = harness();
    for (const on of [true, false, true]) {
      page.edit({ silent_start: on });
      page.autosave.later();
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(page.saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(300);
    expect(page.saves).toEqual([{ language: 'zh', silent_start: true }]);
    expect(page.statuses).toEqual(['saving', 'saved']);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(page.statuses.at(-1)).toBe('idle');
  });

  it('an immediate save cancels a delayed one still waiting', async () => {
    const page = harness();
    page.edit({ silent_start: true });
    page.autosave.later();
    page.edit({ theme: 'dark' });
    await page.autosave.now();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(page.saves).toEqual([{ language: 'zh', silent_start: true, theme: 'dark' }]);
  });

  it('a silent save shows no status', async () => {
    const page = harness();
    page.autosave.later({ silent: true });
    await vi.advanceTimersByTimeAsync(500);
    expect(page.saves).toHaveLength(1);
    expect(page.statuses).toEqual([]);
  });

  it('a refused value leaves memory, so the next save from any page succeeds', async () => {
    const page = harness((config) => config.network?.proxy_mode === 'bogus');
    page.edit({ network: { proxy_mode: 'bogus' } });
    expect(await page.autosave.now()).toBe(false);
    expect(page.statuses).toEqual(['saving', 'error']);
    expect(page.memory()).toEqual({ language: 'zh' });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(page.statuses.at(-1)).toBe('idle');
    page.edit({ theme: 'dark' });
    expect(await page.autosave.now()).toBe(true);
  });

  it('a refusal found before saving shows the error for 3 s and saves nothing', async () => {
    const page = harness();
    page.autosave.later();
    page.autosave.refuse();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(page.saves).toEqual([]);
    expect(page.statuses).toEqual(['error', 'idle']);
  });
});

describe('reverting a refused save', () => {
  const stored: AppConfig = { language: 'zh', network: { proxy_mode: 'auto' } };
  it.each<[string, AppConfig, AppConfig, AppConfig]>([
    ['puts back what the refused save changed', { ...stored, network: { proxy_mode: 'x' } }, { ...stored, network: { proxy_mode: 'x' } }, stored],
    ['keeps a value edited again since', { ...stored, network: { proxy_mode: 'x' } }, { ...stored, network: { proxy_mode: 'manual' } }, { ...stored, network: { proxy_mode: 'manual' } }],
    ['drops a setting the stored copy lacks', { ...stored, theme: 'odd' }, { ...stored, theme: 'odd' }, stored],
    ['keeps other edits made meanwhile', { ...stored, theme: 'odd' }, { ...stored, theme: 'odd', silent_start: true }, { ...stored, silent_start: true }],
  ])('%s', (_name, refused, current, expected) => {
    expect(revertRefused(current, refused, stored)).toEqual(expected);
  });

  it('returns the same object when nothing is to revert', () => {
    const current = { ...stored };
    expect(revertRefused(current, stored, stored)).toBe(current);
  });
});
