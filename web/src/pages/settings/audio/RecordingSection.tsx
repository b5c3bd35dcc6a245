import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import type { ConfigEditor } from '../../common/use-autosave';
import { SettingCard, SettingRow, Switch } from '../../common/Switch';
import type { AudioDevice } from '../../page-props';
import { MicrophoneRow } from './MicrophoneRow';

// The microphone section: the input device, muting while recording, the recordings folder.
export function RecordingSection({ editor, devices, onRefreshDevices }: { editor: ConfigEditor; devices: AudioDevice[]; onRefreshDevices: () => void }) {
  return (
    <SettingCard>
      <MicrophoneRow editor={editor} devices={devices} onRefreshDevices={onRefreshDevices} />
      <SettingRow title={t('settings.system.muteWhileRecording')} hint={t('settings.system.muteWhileRecordingHint')}>
        <Switch checked={editor.latest().mute_while_recording ?? false} label={t('settings.system.muteWhileRecording')}
          onChange={(on) => editor.applyLater({ ...editor.latest(), mute_while_recording: on })} />
      </SettingRow>
      <SettingRow title={t('settings.recording.recordingsDir')}>
        <button type="button" className="button-secondary"
          onClick={() => void invoke('open_recordings_dir').catch((error: unknown) => console.error('[Settings] Failed to open recordings dir:', error))}>
          {t('settings.recording.openRecordingsDir')}
        </button>
      </SettingRow>
    </SettingCard>
  );
}
