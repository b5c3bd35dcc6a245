import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioDeviceDialog, litBars } from '../../src/pages/settings/audio/AudioDeviceDialog';
import { FakeNative, settle } from './fake-transport';

const DEVICES = [
  { id: 'system', name: 'system', resolved_device_name: 'USB Mic' },
  { id: 'follow_system', name: 'follow' },
  { id: 'usb-1', name: 'USB Mic', device_type: 'usb' },
  { id: 'bt-1', name: 'Headset', device_type: 'bluetooth' },
];

let native: FakeNative;
beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  native = new FakeNative('main')
    .on('start_device_monitoring', () => null)
    .on('stop_device_monitoring', () => null)
    .on('start_volume_monitoring', () => null)
    .on('stop_volume_monitoring', () => null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const lit = () => Number(screen.getByRole('meter').getAttribute('aria-valuenow'));

async function open(current: string) {
  const view = render(<AudioDeviceDialog devices={DEVICES} currentDeviceId={current} onSelect={() => undefined} onRefresh={() => undefined} onClose={() => undefined} />);
  await act(() => settle());
  return view;
}

describe('audio device dialog', () => {
  it.each([
    [0, 0],
    [0.001, 1],
    [0.0125, 3],
    [0.025, 6],
    [0.05, 6],
  ])('a level of %d lights %i bars', (level, bars) => expect(litBars(level)).toBe(bars));

  it('lists the automatic choices and the devices with their types, and meters the automatic choice without a status line', async () => {
    await open('system');
    const cards = screen.getAllByRole('button', { pressed: false }).map((card) => card.textContent);
    expect(cards).toEqual(['跟随系统自动使用系统默认麦克风，跟随系统设置变化', 'USB Mic（USB）', 'Headset（蓝牙）']);
    expect(screen.getByRole('button', { pressed: true }).textContent).toBe('自动选择（USB Mic）优先级：USB > 内置 > 蓝牙');
    act(() => native.send('real-time-volume', { device_id: 'system', rms_level: 0.0125 }));
    expect(lit()).toBe(3);
  });

  it('follows a switch of device and drops the late events of the old one', async () => {
    const view = await open('usb-1');
    act(() => native.send('real-time-volume', { device_id: 'usb-1', rms_level: 0.05 }));
    expect(lit()).toBe(6);
    view.rerender(<AudioDeviceDialog devices={DEVICES} currentDeviceId="bt-1" onSelect={() => undefined} onRefresh={() => undefined} onClose={() => undefined} />);
    await act(() => settle());
    act(() => native.send('real-time-volume', { device_id: 'usb-1', rms_level: 0.001 }));
    expect(lit()).toBe(6);
    act(() => native.send('real-time-volume', { device_id: 'bt-1', rms_level: 0.0125 }));
    expect(lit()).toBe(3);
    expect(native.callsOf('start_volume_monitoring')).toEqual([{ deviceId: 'usb-1' }, { deviceId: 'bt-1' }]);
    expect(native.callsOf('stop_volume_monitoring')).toHaveLength(0);
    view.unmount();
    await act(() => settle());
    expect(native.calls.slice(-2).map((call) => call.command)).toEqual(['stop_volume_monitoring', 'stop_device_monitoring']);
  });

  it('sends a close\'s stop only once the start before it has ended, so the microphone is released', async () => {
    const starts: (() => void)[] = [];
    native.on('start_volume_monitoring', () => new Promise((resolve) => starts.push(() => resolve(null))));
    const view = await open('usb-1');
    // A new device list restarts the monitor while the first start is still running.
    view.rerender(<AudioDeviceDialog devices={[...DEVICES]} currentDeviceId="usb-1" onSelect={() => undefined} onRefresh={() => undefined} onClose={() => undefined} />);
    view.unmount();
    await act(() => settle());
    expect(native.calls.filter((call) => call.command.endsWith('volume_monitoring')).map((call) => call.command)).toEqual(['start_volume_monitoring']);
    for (let held = 0; held < 2; held++) {
      await act(async () => {
        starts.shift()?.();
        await settle();
      });
    }
    expect(native.calls.filter((call) => call.command.endsWith('volume_monitoring')).map((call) => call.command)).toEqual([
      'start_volume_monitoring',
      'start_volume_monitoring',
      'stop_volume_monitoring',
    ]);
  });

  it('shows why the monitor failed, without a meter', async () => {
    native.on('start_volume_monitoring', () => {
      throw 'device busy';
    });
    await open('usb-1');
    expect(screen.getByRole('button', { pressed: true }).textContent).toContain('设备监控失败: device busy');
    expect(screen.queryByRole('meter')).toBeNull();
  });
});
