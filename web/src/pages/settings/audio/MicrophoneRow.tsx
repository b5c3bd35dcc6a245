import { useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t, translateBuilt } from '../../../i18n/translate';
import type { ConfigEditor } from '../../common/use-autosave';
import type { AudioDevice } from '../../page-props';
import { AudioDeviceDialog } from './AudioDeviceDialog';

// The name the selector shows for the stored device.
export function deviceLabel(devices: AudioDevice[], stored: string | null | undefined): string {
  const id = stored ?? 'system';
  const device = devices.find((entry) => entry.id === id);
  const resolved = (name: string | null | undefined) => (name ? `（${name}）` : '');
  if (id === 'follow_system') return t('audioDevice.followSystem') + resolved(device?.resolved_device_name);
  if (!device || id === 'system') {
    const automatic = devices.find((entry) => entry.id === 'system');
    return t('audioDevice.autoSelect') + resolved(automatic?.resolved_device_name);
  }
  return device.device_type ? `${device.name}（${translateBuilt(`audioDevice.types.${device.device_type}`)}）` : device.name;
}

// The recording section's microphone: the chosen device, and the dialog that changes it.
export function MicrophoneRow({
  editor,
  devices,
  onRefreshDevices,
}: {
  editor: ConfigEditor;
  devices: AudioDevice[];
  onRefreshDevices: () => void;
}) {
  const [open, setOpen] = useState(false);
  const stored = editor.latest().audio_device;
  const currentId = devices.some((device) => device.id === stored) ? (stored ?? 'system') : 'system';

  const choose = (deviceId: string) => {
    editor.applyLater({ ...editor.latest(), audio_device: deviceId });
    invoke('set_audio_device', { deviceId }).catch((error: unknown) => console.error('[Settings] Failed to set audio device:', error));
  };

  return (
    <div className="setting-row">
      <div className="setting-row-title">{t('settings.recording.microphoneSelection')}</div>
      <button type="button" className="button-secondary" onClick={() => setOpen(true)}>
        {deviceLabel(devices, stored)}
      </button>
      {open && (
        <AudioDeviceDialog
          devices={devices}
          currentDeviceId={currentId}
          onSelect={choose}
          onRefresh={onRefreshDevices}
          onClose={() => setOpen(false)}
        />
      )}
    </div>
  );
}
