import { useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import type { AppConfig, ConfigSetter, SaveConfig } from '../../../shell/config';
import type { AudioDevice } from '../../page-props';
import { AudioDeviceDialog } from './AudioDeviceDialog';

// The recording section's microphone: the chosen device, and the dialog that changes it.
export function MicrophoneRow({
  config,
  setConfig,
  onSave,
  devices,
  onRefreshDevices,
}: {
  config: AppConfig;
  setConfig: ConfigSetter;
  onSave: SaveConfig;
  devices: AudioDevice[];
  onRefreshDevices: () => void;
}) {
  const [open, setOpen] = useState(false);
  const currentId = config.audio_device ?? 'system';
  const current = devices.find((device) => device.id === currentId);

  const choose = async (deviceId: string) => {
    const next = { ...config, audio_device: deviceId };
    setConfig(next);
    try {
      await onSave(next);
      await invoke('set_audio_device', { deviceId });
    } catch (error) {
      console.error('[Settings] microphone not switched:', error);
    }
  };

  return (
    <div className="settings-row">
      <span>{t('settings.recording.microphoneSelection')}</span>
      <button type="button" className="button-secondary" onClick={() => setOpen(true)}>
        {currentId === 'system' ? t('audioDevice.autoSelect') : currentId === 'follow_system' ? t('audioDevice.followSystem') : (current?.name ?? currentId)}
      </button>
      {open && (
        <AudioDeviceDialog
          devices={devices}
          currentDeviceId={currentId}
          onSelect={(deviceId) => void choose(deviceId)}
          onRefresh={onRefreshDevices}
          onClose={() => setOpen(false)}
        />
      )}
    </div>
  );
}
