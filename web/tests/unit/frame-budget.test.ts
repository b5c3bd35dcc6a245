import { describe, expect, it, vi } from 'vitest';

describe('frame budget', () => {
  it('judges work by the time per unit of the work timed before, and starts anew each frame', async () => {
    vi.resetModules();
    const { fitsFrameBudget, spendFrameBudget } = await import('../../src/pages/chat/frame-budget');
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    const work = (size: number, ms: number) => spendFrameBudget(size, () => {
      clock += ms;
      return size;
    });

    // The first work of a frame always fits, however large.
    expect(fitsFrameBudget(8, 1_000_000)).toBe(true);
    expect(work(100, 2)).toBe(100);
    // 0.02 ms a unit: 2 ms spent, 200 more units take 4 ms, 400 would take 8.
    expect(fitsFrameBudget(8, 200)).toBe(true);
    expect(fitsFrameBudget(8, 400)).toBe(false);
    // One reset for the frame, however much work it timed.
    work(100, 2);
    expect(frames).toHaveLength(1);
    frames[0]?.(0);
    expect(fitsFrameBudget(8, 1_000_000)).toBe(true);
    // Each kind of work has its own rate: cheap building does not make parsing look cheap.
    spendFrameBudget(1000, () => (clock += 1), 'build');
    expect(fitsFrameBudget(8, 5000, 'build')).toBe(true);
    expect(fitsFrameBudget(8, 400)).toBe(false);
  });
});
