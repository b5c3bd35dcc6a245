import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { useBridgeEvent } from '../../../bridge/use-bridge-event';
import { t, translateBuilt } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';
import { usePageVisible } from '../../common/use-page-visible';
import type { AudioDevice } from '../../page-props';
import './audio-device.css';

const BARS = 6;
const LEVEL_SCALE = 40;
const AUTOMATIC = new Set(['system', 'follow_system']);

// How many of the meter's bars a level lights: any level from 1/40 on lights all.
export function litBars(level: number): number {
  return Math.ceil(Math.min(level * LEVEL_SCALE, 1) * BARS);
}

type MonitorState = 'idle' | 'realtime' | 'error';

// The native side runs overlapping calls side by side, in any order: a stop
// that overtook the start before it would leave the microphone open. Each
// start and stop of the dialog's monitors waits here for the one before it.
let monitorCalls: Promise<unknown> = Promise.resolve();
function inOrder(call: () => Promise<null>): Promise<null> {
  const next = monitorCalls.then(call, call);
  monitorCalls = next.catch(() => undefined);
  return next;
}
const startVolumeMonitoring = (deviceId: string) => inOrder(() => invoke('start_volume_monitoring', { deviceId }));
const stopVolumeMonitoring = () => inOrder(() => invoke('stop_volume_monitoring'));
const startDeviceMonitoring = () => inOrder(() => invoke('start_device_monitoring'));
const stopDeviceMonitoring = () => inOrder(() => invoke('stop_device_monitoring'));

function warn(what: string) {
  return (error: unknown) => console.warn(`[AudioDevice] ${what} failed:`, error);
}

function LevelMeter({ level }: { level: number }) {
  const lit = litBars(level);
  return (
    <div className="audio-meter" role="meter" aria-valuemin={0} aria-valuemax={BARS} aria-valuenow={lit}>
      {Array.from({ length: BARS }, (_, k) => (
        <span key={k} className={BARS - k <= lit ? 'audio-meter-bar lit' : 'audio-meter-bar'} />
      ))}
    </div>
  );
}

function deviceTitle(device: AudioDevice) {
  const resolved = device.resolved_device_name ? `（${device.resolved_device_name}）` : '';
  if (device.id === 'system') return { name: `${t('audioDevice.autoSelect')}${resolved}`, description: t('audioDevice.priorityDescription') };
  if (device.id === 'follow_system') return { name: `${t('audioDevice.followSystem')}${resolved}`, description: t('audioDevice.followSystemDescription') };
  const type = translateBuilt(`audioDevice.types.${device.device_type ?? 'unknown'}`);
  return { name: `${device.name}（${type}）`, description: null };
}

export interface AudioDeviceDialogProps {
  devices: AudioDevice[];
  currentDeviceId: string | null;
  onSelect: (deviceId: string) => void;
  onRefresh: () => void;
  onClose: () => void;
}

// The microphone choice with a live level of the current device; mounted while open.
export function AudioDeviceDialog({ devices, currentDeviceId, onSelect, onRefresh, onClose }: AudioDeviceDialogProps) {
  const [level, setLevel] = useState(0);
  const [monitor, setMonitor] = useState<MonitorState>('idle');
  const [status, setStatus] = useState('');
  const current = useRef(currentDeviceId);
  current.current = currentDeviceId;

  useEffect(() => {
    onRefresh();
    startDeviceMonitoring().catch(warn('start_device_monitoring'));
    return () => {
      stopVolumeMonitoring().catch(warn('stop_volume_monitoring'));
      stopDeviceMonitoring().catch(warn('stop_device_monitoring'));
    };
    // Once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A new device or a new list starts the monitor again, without stopping the old one first.
  // While the window is hidden (closed to the tray with the dialog open) no one
  // sees the meter, so the microphone is released until the window shows again.
  const visible = usePageVisible();
  useEffect(() => {
    if (!currentDeviceId) return undefined;
    if (!visible) {
      stopVolumeMonitoring().catch(warn('stop_volume_monitoring'));
      setMonitor('idle');
      setStatus('');
      setLevel(0);
      return undefined;
    }
    let stale = false;
    setMonitor('realtime');
    setStatus(t('audioDevice.startingMonitor'));
    startVolumeMonitoring(currentDeviceId).then(
      () => !stale && setStatus(''),
      (error: unknown) => {
        if (stale) return;
        setMonitor('error');
        setStatus(`${t('audioDevice.monitorFailed')}: ${String(error)}`);
        setLevel(0);
      },
    );
    return () => {
      stale = true;
    };
  }, [currentDeviceId, devices, visible]);

  useBridgeEvent('real-time-volume', ({ device_id, rms_level }) => {
    // A late event of the device used before a switch does not move the meter.
    if (current.current && device_id === current.current) setLevel(rms_level);
  });

  return (
    <Modal title={t('audioDevice.selectDevice')} onClose={onClose} className="audio-device-dialog">
      <ul className="audio-device-list">
        {devices.map((device) => {
          const selected = device.id === currentDeviceId;
          const { name, description } = deviceTitle(device);
          const real = !AUTOMATIC.has(device.id);
          return (
            <li key={device.id}>
              <button
                type="button"
                className={`audio-device-card${real ? '' : ' featured'}${selected ? ' selected' : ''}`}
                aria-pressed={selected}
                onClick={() => onSelect(device.id)}
              >
                {real ? <span>{name}</span> : <strong>{name}</strong>}
                {description && <span className="audio-device-description">{description}</span>}
                {selected && real && status && (
                  <span className={`audio-device-status ${monitor}`}>
                    <span className="audio-device-status-icon" aria-hidden="true">
                      {monitor === 'error' ? '!' : ''}
                    </span>
                    {status}
                  </span>
                )}
                {selected && monitor === 'realtime' && <LevelMeter level={level} />}
                {selected && (monitor === 'idle' || status === t('audioDevice.startingMonitor')) && (
                  <span className="audio-device-description">{t('audioDevice.detecting')}</span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
    </Modal>
  );
}
