import { useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t, type TranslationKey } from '../../../i18n/translate';
import { useTheme } from '../../../theme/ThemeProvider';
import type { ThemeMode } from '../../../theme/theme';
import type { AppConfig } from '../../../shell/config';
import { SearchableSelect } from '../../common/SearchableSelect';
import type { ConfigEditor } from '../../common/use-autosave';
import { SettingCard, SettingRow, Switch } from '../../common/Switch';
import { LanguagePicker } from './LanguagePicker';
import { isValidProxyUrl } from './proxy';
import { useAutostart } from './use-autostart';

const PROXY_MODES: { value: string; label: TranslationKey; hint: TranslationKey }[] = [
  { value: 'auto', label: 'settings.system.proxyAuto', hint: 'settings.system.proxyDescAuto' },
  { value: 'system', label: 'settings.system.proxySystem', hint: 'settings.system.proxyDescSystem' },
  { value: 'manual', label: 'settings.system.proxyManual', hint: 'settings.system.proxyDescManual' },
  { value: 'none', label: 'settings.system.proxyNone', hint: 'settings.system.proxyDescNone' },
];

const THEMES: { value: ThemeMode; label: TranslationKey }[] = [
  { value: 'light', label: 'settings.system.themeLight' },
  { value: 'dark', label: 'settings.system.themeDark' },
  { value: 'system', label: 'settings.system.themeSystem' },
];

// A network change is checked before it is saved: a manual proxy needs a usable address.
export function networkRefused(config: AppConfig): boolean {
  return config.network?.proxy_mode === 'manual' && !isValidProxyUrl(config.network.proxy_url ?? '');
}

// The system section: language, zov, appearance, start-up, network proxy, clipboard and logs.
export function SystemSection({ editor, refreshTrigger }: { editor: ConfigEditor; refreshTrigger: number }) {
  const config = editor.latest();
  const theme = useTheme();
  const autostart = useAutostart(refreshTrigger);
  const [proxyText, setProxyText] = useState(config.network?.proxy_url ?? '');
  // A network choice refused before saving lives here, never in the configuration:
  // every later save of another setting would carry it and be refused as well.
  const [refusedNetwork, setRefusedNetwork] = useState<AppConfig['network'] | null>(null);
  const mode = (refusedNetwork ?? config.network)?.proxy_mode ?? 'auto';
  const modeHint = PROXY_MODES.find((entry) => entry.value === mode)?.hint ?? 'settings.system.proxyDescAuto';

  const saveNetwork = (next: AppConfig, immediate: boolean) => {
    if (networkRefused(next)) {
      setRefusedNetwork(next.network);
      editor.refuse();
      return;
    }
    setRefusedNetwork(null);
    if (immediate) void editor.applyNow(next);
    else editor.applyLater(next);
  };
  const network = (patch: { proxy_mode?: string; proxy_url?: string }): AppConfig => {
    const current = editor.latest();
    return { ...current, network: { ...current.network, ...patch } };
  };

  const chooseLanguage = (code: string, switchToCloud: boolean) => {
    const current = editor.latest();
    const next: AppConfig = { ...current, language: code };
    if (switchToCloud && current.asr) next.asr = { ...current.asr, provider: 'orvane_member' };
    editor.applyLater(next);
  };

  return (
    <div className="system-section">
      <SettingCard title={t('settings.transcription.languageSection')}>
        <SettingRow title={t('settings.transcription.language')} hint={t('settings.transcription.languageHint')}>
          <LanguagePicker value={config.language} provider={config.asr?.provider} onChoose={chooseLanguage} />
        </SettingRow>
      </SettingCard>
      <SettingCard title={t('settings.system.voiceAssistant')}>
        <SettingRow title={t('settings.system.assistantScreenContextTitle')} hint={t('settings.system.assistantScreenContextHint')}>
          <Switch checked={config.ai?.input_assistant?.use_screenshot ?? true} label={t('settings.system.assistantScreenContextTitle')}
            onChange={(on) => {
              const current = editor.latest();
              void editor.applyNow({ ...current, ai: { ...current.ai, input_assistant: { ...current.ai?.input_assistant, use_screenshot: on } } });
            }} />
        </SettingRow>
      </SettingCard>
      <SettingCard title={t('settings.system.appearance')}>
        <SettingRow title={t('settings.system.theme')} hint={t('settings.system.themeHint')}>
          <div className="segmented" role="radiogroup" aria-label={t('settings.system.theme')}>
            {THEMES.map((entry) => (
              <button key={entry.value} type="button" role="radio" aria-checked={theme.themeMode === entry.value}
                className={theme.themeMode === entry.value ? 'active' : ''} onClick={() => theme.setThemeMode(entry.value)}>
                {t(entry.label)}
              </button>
            ))}
          </div>
        </SettingRow>
      </SettingCard>
      <SettingCard title={t('settings.system.startup')}>
        <SettingRow title={t('settings.system.autoStart')} hint={t('settings.system.autoStartHintWindows', { name: t('app.name') })}>
          <Switch checked={autostart.enabled} label={t('settings.system.autoStart')} onChange={autostart.set} />
        </SettingRow>
        <SettingRow title={t('settings.system.silentStart')} hint={t('settings.system.silentStartHint')}>
          <Switch checked={config.silent_start ?? false} label={t('settings.system.silentStart')}
            onChange={(on) => editor.applyLater({ ...editor.latest(), silent_start: on })} />
        </SettingRow>
      </SettingCard>
      <SettingCard title={t('settings.system.networkProxy')}>
        <SettingRow title={t('settings.system.proxyMode')} hint={t(modeHint)}>
          <SearchableSelect value={mode} searchable={false} ariaLabel={t('settings.system.proxyMode')}
            options={PROXY_MODES.map((entry) => ({ value: entry.value, label: t(entry.label) }))}
            onChange={(value) => saveNetwork(network({ proxy_mode: value }), true)} />
        </SettingRow>
        {mode === 'manual' && (
          <div className="proxy-field">
            <input className="text-input" value={proxyText} spellCheck={false} autoCapitalize="off" autoCorrect="off"
              aria-label={t('settings.system.proxyMode')} placeholder="http://127.0.0.1:7890"
              onChange={(event) => {
                setProxyText(event.target.value);
                saveNetwork(network({ proxy_mode: 'manual', proxy_url: event.target.value }), false);
              }} />
            {isValidProxyUrl(proxyText) ? (
              <div className="setting-row-hint">{t('settings.system.proxyUrlHint')}</div>
            ) : (
              <div className="setting-row-hint error-text">{t('settings.system.proxyUrlInvalid')}</div>
            )}
          </div>
        )}
      </SettingCard>
      {!config.use_direct_input && (
        <SettingCard title={t('settings.system.clipboard')}>
          <SettingRow title={t('settings.system.saveToClipboard')} hint={t('settings.system.saveToClipboardHint')}>
            <Switch checked={config.save_transcription_to_clipboard ?? false} label={t('settings.system.saveToClipboard')}
              onChange={(on) => editor.applyLater({ ...editor.latest(), save_transcription_to_clipboard: on })} />
          </SettingRow>
        </SettingCard>
      )}
      <SettingCard title={t('settings.system.logs')}>
        <SettingRow title={t('settings.system.enableLogging')} hint={t('settings.system.enableLoggingHint')}>
          <Switch checked={config.enable_logging ?? true} label={t('settings.system.enableLogging')}
            onChange={(on) => editor.applyLater({ ...editor.latest(), enable_logging: on })} />
        </SettingRow>
        <SettingRow title={t('settings.system.logDir')}>
          <button type="button" className="button-secondary"
            onClick={() => void invoke('open_log_dir').catch((error: unknown) => console.error('[Settings] Failed to open log dir:', error))}>
            {t('settings.system.openLogDir')}
          </button>
        </SettingRow>
      </SettingCard>
    </div>
  );
}
