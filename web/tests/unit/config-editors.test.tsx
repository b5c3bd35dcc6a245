import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useConfigEditor, type ConfigEditor } from '../../src/pages/common/use-autosave';
import { withRecallChanges } from '../../src/pages/home/total-recall/recall-config';
import { upkeepCorrectionKeys } from '../../src/pages/settings/correction-upkeep';
import type { AppConfig, ConfigSetter } from '../../src/shell/config';
import { rememberReadConfig, saveConfig } from '../../src/shell/config-save';
import { NewestConfig, useHeldConfig } from '../../src/shell/held-config';
import { FakeNative } from './fake-transport';

// Two pages of the main window editing its one configuration, as the shell holds it.
const editors = new Map<string, ConfigEditor>();
function editor(name: string): ConfigEditor {
  const found = editors.get(name);
  if (!found) throw new Error(`no editor ${name}`);
  return found;
}
let newestConfig: () => AppConfig;

function Editor({ name, config, setConfig }: { name: string; config: AppConfig; setConfig: ConfigSetter }) {
  editors.set(name, useConfigEditor(config, setConfig, (next) => saveConfig(next ?? config, 'frontend.save_config')));
  return null;
}

function Window({ initial }: { initial: AppConfig }) {
  const held = useHeldConfig(() => rememberReadConfig(initial));
  newestConfig = held.newest;
  return (
    <NewestConfig.Provider value={held.newest}>
      <Editor name="home" config={held.config} setConfig={held.setConfig} />
      <Editor name="settings" config={held.config} setConfig={held.setConfig} />
    </NewestConfig.Provider>
  );
}

const recallOn = (config: AppConfig | undefined) => config?.ai?.memory_learning?.total_recall_enabled;

let native: FakeNative;
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  native = new FakeNative('main').on('save_config', () => null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('pages editing the one configuration', () => {
  it("a page's delayed save that starts from before another page's save keeps that save", async () => {
    render(<Window initial={{ ai: { memory_learning: { total_recall_enabled: false, total_recall_confirmed: true } } }} />);
    const [home, settings] = [editor('home'), editor('settings')];
    act(() => {
      // The home page's switch, clicked as the window first shows...
      void home.applyNow(withRecallChanges(home.latest(), { total_recall_enabled: true }));
      // ...before the settings page's first effect, its silent upkeep, has run.
      settings.applyLater(upkeepCorrectionKeys(settings.latest(), []), { silent: true });
    });
    await act(() => vi.advanceTimersByTimeAsync(500));

    const saves = native.callsOf('save_config') as { config: AppConfig; base: AppConfig }[];
    expect(saves.map((save) => [recallOn(save.base), recallOn(save.config)])).toEqual([
      [false, true],
      [true, true],
    ]);
    expect(saves[1]?.config.corrector_provider).toBe('openai');
    expect(recallOn(newestConfig())).toBe(true);
    expect(newestConfig().corrector_provider).toBe('openai');
  });
});
