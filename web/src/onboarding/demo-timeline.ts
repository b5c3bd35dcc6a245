import { useEffect, useState } from 'react';
import type { Press } from './demo';

export type DemoPhase = 'idle' | 'recording' | 'processing';

export interface DemoFrame {
  phase: DemoPhase;
  keyDown: boolean;
  resultShown: boolean;
}

// One run of a press: [time from the start in ms, the frame from then on].
const TIMELINES: Record<Press, { cycleMs: number; frames: [number, DemoFrame][] }> = {
  tap: {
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
    cycleMs: 8650,
    frames: [
      [0, { phase: 'recording', keyDown: true, resultShown: false }],
      [1100, { phase: 'processing', keyDown: false, resultShown: false }],
      [3200, { phase: 'idle', keyDown: false, resultShown: true }],
    ],
  },
};
const FIRST_RUN_DELAY_MS = 700;
const REST: DemoFrame = { phase: 'idle', keyDown: false, resultShown: false };

// The frame of a press's demonstration at `elapsed` ms after the step showed.
export function demoFrame(press: Press, elapsed: number): DemoFrame {
  if (elapsed < FIRST_RUN_DELAY_MS) return REST;
  const { cycleMs, frames } = TIMELINES[press];
  const inCycle = (elapsed - FIRST_RUN_DELAY_MS) % cycleMs;
  let frame = REST;
  for (const [at, next] of frames) if (inCycle >= at) frame = next;
  return frame;
}

const TICK_MS = 20;

// Replays the demonstration of a press while mounted; at rest when not animated.
export function useDemoTimeline(press: Press, animated: boolean): DemoFrame & { phaseMs: number } {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    if (!animated) return undefined;
    const started = performance.now();
    const timer = setInterval(() => setElapsed(performance.now() - started), TICK_MS);
    return () => clearInterval(timer);
  }, [animated]);
  const frame = animated ? demoFrame(press, elapsed) : { phase: 'idle' as const, keyDown: false, resultShown: true };
  // How long the current phase has run, for the steps that appear during processing.
  const processingStart = (TIMELINES[press].frames.find(([, next]) => next.phase === 'processing')?.[0] ?? 0) + FIRST_RUN_DELAY_MS;
  const inCycle = elapsed < FIRST_RUN_DELAY_MS ? 0 : ((elapsed - FIRST_RUN_DELAY_MS) % TIMELINES[press].cycleMs) + FIRST_RUN_DELAY_MS;
  return { ...frame, phaseMs: Math.max(0, inCycle - processingStart) };
}

// The capsule's processing fill in percent after `ms` of a processing of `durationMs`:
// linear to 96 % for short ones, else an ease-out to 90 % and then a creep to 95 %.
export function processingFill(ms: number, durationMs: number): number {
  const d = Math.max(200, durationMs);
  if (d <= 900) return Math.min(ms / d, 1) * 96;
  if (ms <= d) return 90 * (1 - (1 - ms / d) ** 3);
  return Math.min(95, 90 + ((ms - d) / 1000) * 0.5);
}
