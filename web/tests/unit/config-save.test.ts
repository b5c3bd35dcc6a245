import { describe, expect, it } from 'vitest';
import { rememberReadConfig, saveConfig } from '../../src/shell/config-save';
import { FakeNative } from './fake-transport';

describe('saving the configuration', () => {
  it('sends the copy the window read beside its own, then what it saved', async () => {
    const native = new FakeNative().on('save_config', () => null);
    const read = rememberReadConfig({ language: 'zh', audio_device: 'system' });
    await saveConfig({ ...read, language: 'en' }, 'settings.language');
    await saveConfig({ ...read, language: 'en', theme: 'dark' }, 'theme.update');
    expect(native.callsOf('save_config')).toEqual([
      { config: { language: 'en', audio_device: 'system' }, source: 'settings.language', base: read },
      {
        config: { language: 'en', audio_device: 'system', theme: 'dark' },
        source: 'theme.update',
        base: { language: 'en', audio_device: 'system' },
      },
    ]);
  });

  it('a refused save leaves the last read copy as the base', async () => {
    const native = new FakeNative().on('save_config', () => {
      throw 'CONFIG_INVALID';
    });
    const read = rememberReadConfig({ language: 'zh' });
    await expect(saveConfig({ language: 'en' }, 's')).rejects.toBe('CONFIG_INVALID');
    native.on('save_config', () => null);
    await saveConfig({ language: 'ja' }, 's');
    expect(native.callsOf('save_config')[1]?.base).toEqual(read);
  });

  it('a save sent while another is under way has that one as its base, so undoing its change is not lost', async () => {
    const answers: (() => void)[] = [];
    const native = new FakeNative().on('save_config', () => new Promise<null>((resolve) => answers.push(() => resolve(null))));
    const read = rememberReadConfig({ language: 'zh' });
    const changed = saveConfig({ language: 'en' }, 'changed');
    const undone = saveConfig({ language: 'zh' }, 'undone');
    await expect.poll(() => answers.length).toBe(1);
    answers.shift()?.();
    await changed;
    await expect.poll(() => answers.length).toBe(1);
    answers.shift()?.();
    await undone;
    expect(native.callsOf('save_config').map((call) => call.base)).toEqual([read, { language: 'en' }]);
  });
});
