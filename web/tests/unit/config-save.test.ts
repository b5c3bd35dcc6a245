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
});
