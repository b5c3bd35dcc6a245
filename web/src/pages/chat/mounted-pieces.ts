// Which pieces of a long answer are in the page. A text that arrives with
// many pieces at once (a new answer, or a stream that grew by a lot between
// two frames) brings in only its last few at first; the rest come in a few a
// frame, nearest the end first, as they come near the view (near-view), so
// that no frame builds and lays out all of them and a long answer far from
// the view costs only its empty boxes. Pieces already in the page stay there.
//
// The pieces still out are kept as ranges [start, end) of piece indices, in
// ascending order and apart from each other.
export type Gaps = readonly (readonly [number, number])[];

// The pieces shown in the frame a text arrives: about a view's worth, as
// that frame also carries the change that brought the text.
export const FIRST_FRAME_PIECES = 4;
// A frame's worth of pieces coming in as built elements; a piece that comes
// in as its source text (not parsed yet) costs far less to lay out.
export const PIECES_PER_FRAME = 8;
export const SOURCE_PIECE_COST = 0.25;

// The gaps of a text that had `before` pieces and now has `after`: pieces
// past the old end but before the last few stay out. A shorter text keeps
// only the gaps within it.
export function grownGaps(gaps: Gaps, before: number, after: number): Gaps {
  const kept = gaps.flatMap(([start, end]): Gaps => (start < after ? [[start, Math.min(end, after)]] : []));
  const outTo = after - FIRST_FRAME_PIECES;
  return outTo > before ? [...kept, [before, outTo]] : kept;
}

// The gaps after one frame brought in pieces worth `budget`, from the end of
// the last gap down; `cost` is what the piece at an index costs. Only the
// pieces `wanted` (those near the view) come in; the others stay out.
export function filledGaps(gaps: Gaps, cost: (index: number) => number = () => 1, budget = PIECES_PER_FRAME,
  wanted: (index: number) => boolean = () => true): Gaps {
  const left: (readonly [number, number])[] = [];
  let spent = 0;
  for (let gap = gaps.length - 1; gap >= 0; gap -= 1) {
    const [start, end] = gaps[gap] as readonly [number, number];
    // The start of the pieces above the one brought in last, still out.
    let outEnd = end;
    for (let at = end - 1; at >= start && spent < budget; at -= 1) {
      if (!wanted(at)) continue;
      spent += cost(at);
      if (outEnd > at + 1) left.unshift([at + 1, outEnd]);
      outEnd = at;
    }
    if (outEnd > start) left.unshift([start, outEnd]);
  }
  return left;
}

// What the pieces in `gaps` cost to bring in.
export function gapsCost(gaps: Gaps, cost: (index: number) => number): number {
  let total = 0;
  for (const [start, end] of gaps) for (let at = start; at < end; at += 1) total += cost(at);
  return total;
}

// A frame's share is for every text on the page together: a conversation
// opening with several long answers would otherwise bring in a frame's worth
// for each of them in the same frame. A frame is known by the time its
// animation callbacks are all given.
let shareFrame = Number.NaN;
let broughtThisFrame = 0;

export function frameShareLeft(frameTime: number): number {
  return frameTime === shareFrame ? Math.max(0, PIECES_PER_FRAME - broughtThisFrame) : PIECES_PER_FRAME;
}

export function spendFrameShare(frameTime: number, spent: number): void {
  if (frameTime !== shareFrame) {
    shareFrame = frameTime;
    broughtThisFrame = 0;
  }
  broughtThisFrame += spent;
}

export function isMounted(gaps: Gaps, index: number): boolean {
  return !gaps.some(([start, end]) => index >= start && index < end);
}
