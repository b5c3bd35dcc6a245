import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AnalyticsClient, canSendEvent, markEventSent } from '../../src/analytics/analytics-client';
import { trackUserActive, trackUserUsed } from '../../src/analytics/usage-tracking';
import { FakeNative } from './fake-transport';

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 9, 23, 30));
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('daily and once-ever marks', () => {
  it('an event confirmed today waits for the next local day', () => {
    markEventSent('user_active');
    expect(localStorage.getItem('analytics_user_active')).toBe('2026-03-09');
    expect(canSendEvent('user_active')).toBe(false);
    vi.setSystemTime(new Date(2026, 2, 10, 0, 1));
    expect(canSendEvent('user_active')).toBe(true);
  });

  it('the once-ever events never go out again once confirmed', () => {
    markEventSent('ai_correction_enabled');
    expect(localStorage.getItem('analytics_ai_correction_enabled')).toBe('true');
    vi.setSystemTime(new Date(2027, 0, 1));
    expect(canSendEvent('ai_correction_enabled')).toBe(false);
  });
});

describe('AnalyticsClient', () => {
  it('marks an event only on the native confirmation; a failure leaves it to go out again', async () => {
    const native = new FakeNative().on('get_user_id', () => 'anon-1').on('send_analytics_event', () => null);
    const client = new AnalyticsClient();
    await client.sendEvent('user_active', { total_duration_ms: 5 });
    native.send('analytics-failed', { event_name: 'user_active', error: 'offline' });
    await client.sendEvent('user_active', { total_duration_ms: 5 });
    expect(native.callsOf('send_analytics_event')).toHaveLength(2);
    native.send('analytics-success', { event_name: 'user_active' });
    await client.sendEvent('user_active');
    expect(native.callsOf('send_analytics_event')).toEqual([
      { eventName: 'user_active', extra: { total_duration_ms: 5 } },
      { eventName: 'user_active', extra: { total_duration_ms: 5 } },
    ]);
  });

  it('without an identity asks once more per send and skips the event', async () => {
    const native = new FakeNative().on('get_user_id', () => '').on('send_analytics_event', () => null);
    const client = new AnalyticsClient();
    await client.sendEvent('open_home');
    await client.sendEvent('open_home');
    expect(native.callsOf('get_user_id')).toHaveLength(3);
    expect(native.callsOf('send_analytics_event')).toHaveLength(0);
  });
});

describe('usage tracking', () => {
  function native(config: unknown, triggerSource: string) {
    return new FakeNative()
      .on('get_user_id', () => 'anon-1')
      .on('send_analytics_event', () => null)
      .on('get_last_trigger_source', () => triggerSource)
      .on('get_config', () => config)
      .on('check_ai_correction_status', () => true)
      .on('get_transcriptions', () => ({
        version: '1.0',
        records: [
          { status: 'success', duration_ms: 1200 },
          { status: 'error', duration_ms: 9000 },
          { status: 'success', duration_ms: 300 },
        ],
      }));
  }
  const config = { language: 'zh', freemode_hotkey: { keys: ['LCtrl', 'Space'] }, recording_hotkey: { keys: ['RAlt'] } };

  it.each([
    ['mouse', 'PressHold', 'mouse', 'Middle Mouse Button'],
    ['keyboard in toggle mode', 'Toggle', 'keyboard', 'LCtrl+Space'],
    ['keyboard in any other mode', 'PressHold', 'keyboard', 'RAlt'],
  ])('a %s recording reports its trigger and hotkey', async (_case, mode, trigger, hotkey) => {
    const fake = native(config, trigger);
    await trackUserUsed(mode);
    expect(fake.callsOf('send_analytics_event')[0]).toEqual({
      eventName: 'user_used',
      extra: { recording_mode: mode, hotkey, trigger_type: trigger, language: 'zh', model_type: 'sensevoice-small' },
    });
    expect(fake.callsOf('send_analytics_event')[1]).toMatchObject({ eventName: 'ai_correction_enabled' });
  });

  it('no longer asks for the correction status once it was confirmed', async () => {
    localStorage.setItem('analytics_ai_correction_enabled', 'true');
    const fake = native({}, 'keyboard');
    await trackUserUsed();
    expect(fake.callsOf('check_ai_correction_status')).toHaveLength(0);
    expect(fake.callsOf('send_analytics_event')[0]).toMatchObject({ extra: { recording_mode: 'Unknown', hotkey: 'Unknown' } });
  });

  it('user_active sums the durations of the records that did not fail, and costs nothing once marked today', async () => {
    const fake = native({}, 'keyboard');
    await trackUserActive();
    expect(fake.callsOf('send_analytics_event')).toEqual([{ eventName: 'user_active', extra: { total_duration_ms: 1500 } }]);
    markEventSent('user_active');
    const callsBefore = fake.calls.length;
    await trackUserActive();
    expect(fake.calls.length).toBe(callsBefore);
  });
});
