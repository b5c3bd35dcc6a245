import { useEffect, useState } from 'react';
import type { Press } from './demo';

export type DemoPhase = 'idle' | 'recording' | 'processing';

export interface DemoFrame {
  phase: DemoPhase;
  keyDown: boolean;
  resultShown: boolean;
}

export interface DemoState extends DemoFrame {
  // How long the processing has run (0 outside it), for the steps that appear during it.
  phaseMs: number;
}

// One run of a press: [time from the start in ms, the frame from then on]; the
// run ends with the result shown at `lengthMs`, and repeats alone every `cycleMs`.
const TIMELINES: Record<Press, { lengthMs: number; cycleMs: number; frames: [number, DemoFrame][] }> = {
  tap: {
    lengthMs: 2750,
    cycleMs: 7750,
    frames: [
      [0, { phase: 'recording', keyDown: true, resultShown: false }],
      [220, { phase: 'recording', keyDown: false, resultShown: false }],
      [1700, { phase: 'recording', keyDown: true, resultShown: false }],
      [1920, { phase: 'processing', keyDown: false, resultShown: false }],
      [2750, { phase: 'idle', keyDown: false, resultShown: true }],
    ],
  },
  hold: {
    lengthMs: 3200,
    cycleMs: 8650,
    frames: [
      [0, { phase: 'recording', keyDown: true, resultShown: false }],
      [1100, { phase: 'processing', keyDown: false, resultShown: false }],
      [3200, { phase: 'idle', keyDown: false, resultShown: true }],
    ],
  },
};
const FIRST_RUN_DELAY_MS = 700;
// The sequence of two columns: the right one starts this long after the left
// one ends, and the pair rests this long before the next round.
const SEQUENCE_GAP_MS = 550;
const SEQUENCE_REST_MS = 1700;
const REST: DemoState = { phase: 'idle', keyDown: false, resultShown: false, phaseMs: 0 };
export const AT_REST_WITH_RESULT: DemoState = { phase: 'idle', keyDown: false, resultShown: true, phaseMs: 0 };

// The state `at` ms into one run of a press; from its end on, the result shows.
function runState(press: Press, at: number): DemoState {
  let start = 0;
  let frame: DemoFrame = REST;
  for (const [from, next] of TIMELINES[press].frames) {
    if (at < from) break;
    start = from;
    frame = next;
  }
  return { ...frame, phaseMs: frame.phase === 'processing' ? at - start : 0 };
}

// A press's demonstration repeated on its own, `elapsed` ms after the step showed.
export function demoState(press: Press, elapsed: number): DemoState {
  if (elapsed < FIRST_RUN_DELAY_MS) return REST;
  return runState(press, (elapsed - FIRST_RUN_DELAY_MS) % TIMELINES[press].cycleMs);
}

export function demoFrame(press: Press, elapsed: number): DemoFrame {
  const { phase, keyDown, resultShown } = demoState(press, elapsed);
  return { phase, keyDown, resultShown };
}

// Two presses in turn: the left runs first, the right one 550 ms after it
// ended; each keeps its result until the round starts again.
export function sequentialDemoState(left: Press, right: Press, elapsed: number): [DemoState, DemoState] {
  if (elapsed < FIRST_RUN_DELAY_MS) return [REST, REST];
  const leftMs = TIMELINES[left].lengthMs;
  const rightStart = leftMs + SEQUENCE_GAP_MS;
  const round = rightStart + TIMELINES[right].lengthMs + SEQUENCE_REST_MS;
  const at = (elapsed - FIRST_RUN_DELAY_MS) % round;
  return [runState(left, at), at < rightStart ? REST : runState(right, at - rightStart)];
}

const TICK_MS = 20;

// Milliseconds since the component mounted, while animated.
function useElapsed(animated: boolean): number {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    if (!animated) return undefined;
    const started = performance.now();
    const timer = setInterval(() => setElapsed(performance.now() - started), TICK_MS);
    return () => clearInterval(timer);
  }, [animated]);
  return elapsed;
}

// Replays the demonstration of a press while mounted; at rest with its result when not animated.
export function useDemoTimeline(press: Press, animated: boolean): DemoState {
  const elapsed = useElapsed(animated);
  return animated ? demoState(press, elapsed) : AT_REST_WITH_RESULT;
}

// Replays two presses in turn (the usage guide's short and long press).
export function useSequentialDemo(left: Press, right: Press, animated: boolean): [DemoState, DemoState] {
  const elapsed = useElapsed(animated);
  return animated ? sequentialDemoState(left, right, elapsed) : [AT_REST_WITH_RESULT, AT_REST_WITH_RESULT];
}

// The capsule's processing fill in percent after `ms` of a processing of `durationMs`:
// linear to 96 % for short ones, else an ease-out to 90 % and then a creep to 95 %.
export function processingFill(ms: number, durationMs: number): number {
  const d = Math.max(200, durationMs);
  if (d <= 900) return Math.min(ms / d, 1) * 96;
  if (ms <= d) return 90 * (1 - (1 - ms / d) ** 3);
  return Math.min(95, 90 + ((ms - d) / 1000) * 0.5);
}
