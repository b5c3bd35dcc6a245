// The time spent this frame on work that may wait for a later one, summed
// over every render in the frame: the transcript renders an answer again when
// it measures its rows, so a budget per render would be spent twice a frame.
let spentMs = 0;
let resetQueued = false;

export function frameBudgetSpent(): number {
  return spentMs;
}

// Times `work` against this frame's budget.
export function spendFrameBudget<T>(work: () => T): T {
  const started = performance.now();
  try {
    return work();
  } finally {
    spentMs += performance.now() - started;
    if (!resetQueued) {
      resetQueued = true;
      requestAnimationFrame(() => {
        spentMs = 0;
        resetQueued = false;
      });
    }
  }
}
