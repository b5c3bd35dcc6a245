import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { finishOnboarding } from '../../src/onboarding/completion';
import { demoFrame, processingFill, sequentialDemoState } from '../../src/onboarding/demo-timeline';
import { resumeStep } from '../../src/onboarding/resume';
import { resendPendingRole, rewriteRoleLine, saveRole } from '../../src/onboarding/role';
import { FakeNative, settle } from './fake-transport';

beforeEach(() => {
  localStorage.clear();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('resume step', () => {
  it.each([
    ['5', '4', 6],
    ['3', null, 5],
    ['9', '6', 0],
    ['2', null, 2],
    ['3', '5', 3],
    ['4', '6', 4],
    ['5', null, 0],
    [null, null, 0],
    ['-1', '6', 0],
    ['abc', '6', 0],
    ['', '6', 0],
  ])('index %s with version %s resumes at %i', (index, version, expected) => {
    expect(resumeStep(index, version)).toBe(expected);
  });
});

describe('role line of the note', () => {
  it.each([
    ['- 职业：产品经理', '- 职业：开发者'],
    ['Role: anything at all', 'Role: 开发者'],
    ['  * 角色：旧的\r\nnext', '  * 角色：开发者\r\nnext'],
    ['# About me\n\tRole:x\nRole: second', '# About me\n\tRole: 开发者\nRole: second'],
    ['I work as a manager', 'I work as a manager'],
    ['My Role: inside a sentence', 'My Role: inside a sentence'],
  ])('%j becomes %j', (content, expected) => {
    expect(rewriteRoleLine(content, '开发者')).toBe(expected);
  });
});

describe('saving the role', () => {
  function notes(content: string | null) {
    return new FakeNative('main')
      .on('list_notes', () => (content === null ? [{ id: 'other', always_load_role: null }] : [{ id: 'about', always_load_role: 'about_me' }]))
      .on('get_note', () => ({ content, meta: { id: 'about', description: '关于我' }, revision: 7 }))
      .on('save_note_with_metadata', () => null)
      .on('get_user_id', () => 'anon-1')
      .on('submit_onboarding_role', () => null);
  }

  it('writes the note with its revision and sends the role of an eligible user once', async () => {
    const native = notes('- 职业：产品经理');
    await saveRole('developer', '', true);
    await settle(5);
    expect(native.callsOf('save_note_with_metadata')).toEqual([
      { id: 'about', content: '- 职业：开发者', description: '关于我', expectedRevision: 7 },
    ]);
    expect(native.callsOf('submit_onboarding_role')).toMatchObject([{ roleKey: 'developer', roleDetail: null, onboardingFlowVersion: 6 }]);
    expect(localStorage.getItem('orv_user_role')).toBe('developer');
    expect(localStorage.getItem('orv_onboarding_role_collection_pending_v1')).toBeNull();
    // The same role again: the fingerprint matches and nothing is sent.
    await saveRole('developer', '', true);
    await settle(5);
    expect(native.callsOf('submit_onboarding_role')).toHaveLength(1);
  });

  it('a note without a role line is not written; a user resuming an older flow is not sent', async () => {
    const native = notes('nothing about work');
    await saveRole('other', '  园艺师  ', false);
    await settle(5);
    expect(native.callsOf('save_note_with_metadata')).toEqual([]);
    expect(native.callsOf('submit_onboarding_role')).toEqual([]);
    expect(localStorage.getItem('orv_user_role_detail')).toBe('  园艺师  ');
  });

  it('fails without an about-me note, or when the memory commands fail, with the role stored', async () => {
    notes(null);
    await expect(saveRole('sales', '', false)).rejects.toThrow();
    new FakeNative('main');
    await expect(saveRole('student', '', false)).rejects.toBeDefined();
    expect(localStorage.getItem('orv_user_role')).toBe('student');
  });
});

describe('sending a pending role again', () => {
  it('sends the stored role, older key mapped, while the pending flag stays after a failure', async () => {
    localStorage.setItem('orv_onboarding_role_collection_pending_v1', 'true');
    localStorage.setItem('orv_user_role', 'marketing_creator');
    let failing = true;
    const native = new FakeNative('main').on('get_user_id', () => 'anon-1').on('submit_onboarding_role', () => {
      if (failing) throw 'offline';
      return null;
    });
    await resendPendingRole();
    expect(localStorage.getItem('orv_onboarding_role_collection_pending_v1')).toBe('true');
    failing = false;
    await resendPendingRole();
    expect(native.callsOf('submit_onboarding_role')).toMatchObject([{ roleKey: 'marketing' }, { roleKey: 'marketing', roleDetail: null }]);
    expect(localStorage.getItem('orv_onboarding_role_collection_pending_v1')).toBeNull();
    await resendPendingRole();
    expect(native.callsOf('submit_onboarding_role')).toHaveLength(2);
  });
});

describe('completion', () => {
  it.each([
    ['no hotkey at all', { config_version: 3 }, [{ keys: ['RAlt'], block_keys: true }]],
    ['unified mode without keys', { unified_hotkey_mode: 'LongPressRecord', unified_hotkey: { keys: [] } }, [{ keys: ['RAlt'], block_keys: true }]],
    ['a usable legacy hotkey', { recording_hotkey: { keys: ['F8'] } }, []],
    ['a usable unified hotkey', { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RCtrl'] } }, []],
  ])('%s', async (_name, config, savedHotkeys) => {
    const native = new FakeNative('main')
      .on('get_config', () => config)
      .on('save_config', () => null)
      .on('resume_global_hotkeys', () => null)
      .on('init_mouse_monitor', () => null)
      .on('plugin:autostart|enable', () => null);
    const autostart = vi.fn();
    window.addEventListener('autostart-changed', autostart);
    localStorage.setItem('onboardingStepIndex', '6');
    await finishOnboarding();
    window.removeEventListener('autostart-changed', autostart);
    const saved = native.callsOf('save_config');
    expect(saved.map((call) => (call.config as { unified_hotkey: unknown }).unified_hotkey)).toEqual(savedHotkeys);
    if (saved.length) {
      expect(saved[0]).toMatchObject({ source: 'onboarding.hotkey_fallback', config: { unified_hotkey_mode: 'ShortPressRecord', short_press_action: 'VoiceInput', long_press_action: 'VoiceAssistant' } });
    }
    expect(autostart).toHaveBeenCalledOnce();
    expect(native.callsOf('resume_global_hotkeys')).toHaveLength(1);
    // Whatever the mouse trigger says: Total Recall's clicks need the monitor too.
    expect(native.callsOf('init_mouse_monitor')).toHaveLength(1);
    expect(localStorage.getItem('hasCompletedOnboarding')).toBe('true');
    expect(localStorage.getItem('onboardingStepIndex')).toBeNull();
  });

  it('failures of the hotkey fallback and autostart still complete', async () => {
    new FakeNative('main');
    await finishOnboarding();
    expect(localStorage.getItem('hasCompletedOnboarding')).toBe('true');
  });
});

describe('demonstration timeline', () => {
  it.each([
    ['tap', 0, 'idle', false, false],
    ['tap', 700, 'recording', true, false],
    ['tap', 700 + 220, 'recording', false, false],
    ['tap', 700 + 1700, 'recording', true, false],
    ['tap', 700 + 1920, 'processing', false, false],
    ['tap', 700 + 2750, 'idle', false, true],
    ['tap', 700 + 7750 + 10, 'recording', true, false],
    ['hold', 700 + 1099, 'recording', true, false],
    ['hold', 700 + 1100, 'processing', false, false],
    ['hold', 700 + 3200, 'idle', false, true],
    ['hold', 700 + 8650 + 1100, 'processing', false, false],
  ] as const)('%s at %i ms: %s', (press, elapsed, phase, keyDown, resultShown) => {
    expect(demoFrame(press, elapsed)).toEqual({ phase, keyDown, resultShown });
  });

  // Tap (2750 ms) then hold (3200 ms): a round of 2750 + 550 + 3200 + 1700 = 8200 ms.
  it.each([
    [0, 'idle/rest', 'idle/rest'],
    [700, 'recording/down', 'idle/rest'],
    [700 + 1920, 'processing/up', 'idle/rest'],
    [700 + 2750, 'idle/result', 'idle/rest'],
    [700 + 3299, 'idle/result', 'idle/rest'],
    [700 + 3300, 'idle/result', 'recording/down'],
    [700 + 3300 + 1100, 'idle/result', 'processing/up'],
    [700 + 3300 + 3200, 'idle/result', 'idle/result'],
    [700 + 8199, 'idle/result', 'idle/result'],
    [700 + 8200, 'recording/down', 'idle/rest'],
  ] as const)('in turn at %i ms: tap %s, hold %s', (elapsed, tap, hold) => {
    const shown = sequentialDemoState('tap', 'hold', elapsed).map(
      (state) => `${state.phase}/${state.keyDown ? 'down' : state.resultShown ? 'result' : state.phase === 'idle' ? 'rest' : 'up'}`,
    );
    expect(shown).toEqual([tap, hold]);
  });

  it('counts the processing time from its own start', () => {
    expect(sequentialDemoState('tap', 'hold', 700 + 3300 + 1100 + 400)[1].phaseMs).toBe(400);
  });

  it.each([
    [325, 650, 48],
    [650, 650, 96],
    [100, 100, 48],
    [1700, 1700, 90],
    [3700, 1700, 91],
    [60_000, 1700, 95],
  ])('processing fill after %i ms of %i ms is %d %%', (ms, duration, fill) => {
    expect(processingFill(ms, duration)).toBeCloseTo(fill, 6);
  });
});
