import { describe, expect, it } from 'vitest';
import {
  INITIAL_STATE,
  notificationReducer,
  type NotificationAction,
  type NotificationState,
} from '../../src/windows/notification/notification-state';

const run = (actions: NotificationAction[], start: NotificationState = INITIAL_STATE) => actions.reduce(notificationReducer, start);

describe('notification state', () => {
  it('each shown card starts a new countdown epoch; kinds without one clear it', () => {
    const warning = run([{ type: 'show', kind: 'warning' }]);
    expect(warning.countdown).toEqual({ ms: 5000, epoch: 1 });
    expect(run([{ type: 'show', kind: 'warning' }], warning).countdown).toEqual({ ms: 5000, epoch: 2 });
    expect(run([{ type: 'show', kind: 'ended' }], warning)).toMatchObject({ kind: 'ended', countdown: null });
  });

  it('a busy hint never covers another card and restarts its own countdown', () => {
    const failure = run([{ type: 'asr-failure', recordId: 'rec-1', errorMessage: '' }, { type: 'task-busy' }]);
    expect(failure.kind).toBe('asr-error');
    const busy = run([{ type: 'task-busy' }, { type: 'task-busy' }]);
    expect(busy).toMatchObject({ kind: 'task-busy', countdown: { ms: 4000, epoch: 2 } });
  });

  it('a speech failure naming its record stays for the retry; one without closes by itself', () => {
    expect(run([{ type: 'show', kind: 'warning' }, { type: 'asr-failure', recordId: 'rec-1', errorMessage: '超时' }])).toMatchObject({
      kind: 'asr-error',
      retryRecordId: 'rec-1',
      errorMessage: '超时',
      countdown: null,
    });
    expect(run([{ type: 'asr-failure', recordId: null, errorMessage: '' }]).countdown).toEqual({ ms: 5000, epoch: 1 });
  });

  it('a retry outcome counts only for its own record; a refusal changes the message only on a speech card', () => {
    const failed = run([{ type: 'asr-failure', recordId: 'rec-1', errorMessage: '' }, { type: 'retry-started' }]);
    expect(run([{ type: 'retry-answered', recordId: 'rec-2', succeeded: true, text: '别的' }], failed)).toBe(failed);
    expect(run([{ type: 'retry-answered', recordId: 'rec-1', succeeded: true, text: '你好' }], failed)).toMatchObject({
      retrying: false,
      retrySucceeded: true,
      retryText: '你好',
    });
    expect(run([{ type: 'retry-answered', recordId: 'rec-1', succeeded: false, text: '重新转写失败' }], failed)).toMatchObject({
      retrySucceeded: false,
      errorMessage: '重新转写失败',
    });
    const replaced = run([{ type: 'show', kind: 'ended' }, { type: 'retry-refused', message: 'no such record' }], failed);
    expect(replaced).toMatchObject({ kind: 'ended', retrying: false, errorMessage: '' });
  });

  it('closing stops the countdown at once; the card goes only once the window is hidden', () => {
    const closing = run([{ type: 'show', kind: 'llm-error', fields: { errorMessage: 'quota' } }, { type: 'closing' }]);
    expect(closing).toMatchObject({ kind: 'llm-error', countdown: null, errorMessage: 'quota' });
    expect(run([{ type: 'closed' }], closing)).toMatchObject({ kind: null, errorMessage: '' });
  });
});
