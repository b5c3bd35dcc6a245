// The time spent this frame on work that may wait for a later one, summed
// over every render in the frame: the transcript renders an answer again when
// it measures its rows, so a budget per render would be spent twice a frame.
// The work comes in items of a known size; the time an item takes is judged
// from the items timed before, so that a large item does not start late in a
// frame and overrun it. Each kind of work has its own rate: building the
// elements of a parsed tree costs far less per character than parsing.
export type WorkKind = 'parse' | 'build';
let spentMs = 0;
let resetQueued = false;
const msPerUnit: Record<WorkKind, number> = { parse: 0, build: 0 };

// Whether work of `size` units should still fit in this frame's `budgetMs`;
// the first work of a frame always does, so that every frame gets on.
export function fitsFrameBudget(budgetMs: number, size: number, kind: WorkKind = 'parse'): boolean {
  return spentMs === 0 || spentMs + size * msPerUnit[kind] < budgetMs;
}

// Times `work` of `size` units against this frame's budget.
export function spendFrameBudget<T>(size: number, work: () => T, kind: WorkKind = 'parse'): T {
  const started = performance.now();
  try {
    return work();
  } finally {
    const took = performance.now() - started;
    spentMs += took;
    // A running mean that follows a machine getting busier or idler.
    if (size > 0) msPerUnit[kind] = msPerUnit[kind] === 0 ? took / size : 0.8 * msPerUnit[kind] + (0.2 * took) / size;
    if (!resetQueued) {
      resetQueued = true;
      requestAnimationFrame(() => {
        spentMs = 0;
        resetQueued = false;
      });
    }
  }
}
