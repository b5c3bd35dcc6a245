// The processing fill: an ease-out from 0 to 90 percent over 3 s, then a creep
// of 0.5 percent a second up to 95 percent.
const EASE_MS = 3000;
const EASE_TARGET = 90;
const CREEP_PER_SECOND = 0.5;
const CREEP_MAX = 5;
const CAP = 95;
const EDGE_WIDTH = 1.2;

export function processingProgress(elapsedMs: number): number {
  if (elapsedMs <= EASE_MS) {
    const a = Math.max(0, elapsedMs) / EASE_MS;
    return (1 - (1 - a) ** 3) * EASE_TARGET;
  }
  return EASE_TARGET + Math.min(((elapsedMs - EASE_MS) / 1000) * CREEP_PER_SECOND, CREEP_MAX);
}

export function processingBackground(progress: number): string {
  const p = Math.min(CAP, Math.max(0, progress));
  const edge = Math.max(0, p - EDGE_WIDTH);
  return `linear-gradient(90deg, #343434 0%, #343434 ${edge}%, #5a5a5a ${edge}%, #5a5a5a ${p}%, #000000 ${p}%, #000000 100%)`;
}
