import { describe, expect, it } from 'vitest';
import { processingBackground, processingProgress } from '../../src/windows/overlay/processing-progress';
import { applyAgentEvent, seconds, type AgentEvent, type LogState } from '../../src/windows/agent-log/agent-log-state';
import { normaliseAgentMessage, quotedDeviceName, readAsrFailure } from '../../src/windows/notification/payloads';

describe('overlay processing fill', () => {
  it.each([
    [0, 0],
    [1500, 78.75],
    [3000, 90],
    [5000, 91],
    [13000, 95],
    [60000, 95],
  ])('after %i ms it stands at %f percent', (elapsed, percent) => {
    expect(processingProgress(elapsed)).toBeCloseTo(percent, 6);
  });

  it('paints the done part, a 1.2 percent leading edge and the rest, never past 95 percent', () => {
    expect(processingBackground(50)).toBe(
      'linear-gradient(90deg, #343434 0%, #343434 48.8%, #5a5a5a 48.8%, #5a5a5a 50%, #000000 50%, #000000 100%)',
    );
    expect(processingBackground(120)).toContain('#5a5a5a 95%, #000000 95%');
    expect(processingBackground(0.5)).toContain('#343434 0%, #5a5a5a 0%');
  });
});

describe('agent log', () => {
  const idle: LogState = { entries: [], status: 'idle' };
  const run = (events: AgentEvent[], start: LogState = idle) => {
    let state = start;
    const timers: string[] = [];
    events.forEach((event, index) => {
      const next = applyAgentEvent(state, event, index);
      state = next.state;
      timers.push(next.closeTimer);
    });
    return { state, timers, types: state.entries.map((entry) => entry.event.type) };
  };

  it('ignores the events of other profiles and keeps those without a profile', () => {
    const { state } = run([
      { type: 'task_start', profile: 'assistant_chat' },
      { type: 'task_start', profile: 'total_recall_learning' },
    ]);
    expect(state).toBe(idle);
    expect(run([{ type: 'task_start', task: 'x' }]).state.status).toBe('thinking');
  });

  it('a task start resets the log and cancels a pending close', () => {
    const { state, timers } = run([
      { type: 'task_start', profile: 'voice_assistant' },
      { type: 'status_change', status: 'cancelled' },
      { type: 'task_start', profile: 'voice_assistant', task: 'new' },
    ]);
    expect(timers).toEqual(['cancel', 'start', 'cancel']);
    expect(state.entries.map((entry) => entry.event.task)).toEqual(['new']);
  });

  it('repeated cancellations show once and restart the delayed close', () => {
    const { types, timers } = run([
      { type: 'task_start' },
      { type: 'status_change', status: 'cancelled' },
      { type: 'status_change', status: 'cancelled' },
    ]);
    expect(types).toEqual(['task_start', 'status_change']);
    expect(timers.slice(1)).toEqual(['start', 'start']);
  });

  it('keeps only the latest plan, at the end; other status changes and usage are not logged', () => {
    const { state, types } = run([
      { type: 'task_start' },
      { type: 'plan_update', steps: [{ step: 'a' }] },
      { type: 'tool_call_start', tool: 'shell' },
      { type: 'plan_update', steps: [{ step: 'b' }] },
      { type: 'status_change', status: 'tool_running' },
      { type: 'usage_update' },
      { type: 'plan_update', steps: [{ step: 'c' }] },
    ]);
    expect(types).toEqual(['task_start', 'tool_call_start', 'plan_update']);
    expect(state.entries[2]?.event.steps).toEqual([{ step: 'c' }]);
    expect(state.status).toBe('tool_running');
  });

  it.each([
    [0, '0.0s'],
    [1234, '1.2s'],
    [undefined, '0.0s'],
  ])('a duration of %s ms shows as %s', (ms, text) => expect(seconds(ms)).toBe(text));
});

describe('notification payloads', () => {
  it.each([
    ['JSON with a record', '{"recordId":"r1","errorMessage":"timeout"}', { recordId: 'r1', errorMessage: 'timeout' }],
    ['JSON with an empty record id', '{"recordId":"","errorMessage":"x"}', { recordId: null, errorMessage: 'x' }],
    ['a bare record id', 'rec-42', { recordId: 'rec-42', errorMessage: '' }],
    ['a JSON number counts as a record id', '42', { recordId: '42', errorMessage: '' }],
    ['an empty payload', '', { recordId: null, errorMessage: '' }],
  ])('speech failure: %s', (_case, payload, failure) => expect(readAsrFailure(payload)).toEqual(failure));

  it.each([
    ['  Follow_System ', null],
    ['AUTO', null],
    ['system', null],
    ['', null],
    [' USB Mic ', 'USB Mic'],
  ])('microphone %j quotes %j', (payload, name) => expect(quotedDeviceName(payload)).toBe(name));

  it('agent messages are trimmed, folded and cut to 160 characters', () => {
    expect(normaliseAgentMessage('  a \n\t b  ')).toBe('a b');
    expect(normaliseAgentMessage('   ')).toBe('');
    const long = '字'.repeat(200);
    expect(normaliseAgentMessage(long)).toBe(`${'字'.repeat(160)}...`);
    expect(normaliseAgentMessage('x'.repeat(160))).toBe('x'.repeat(160));
  });
});
