// Which pieces of a long text, not in the page yet, are near the view: their
// boxes are watched within two views' height above and below the area
// that scrolls them (the transcript's, or the knowledge preview's). Only those come into the page (parsed, built,
// laid out); a long answer read from its end costs no more than its end.
// Where the page cannot tell (no IntersectionObserver), every piece counts
// as near and the text comes in whole, a few pieces a frame.
const MARGIN = '200% 0px';
const SCROLLERS = '.chat-transcript-scroller, .chat-preview-body';

export class NearView {
  private readonly near = new Set<number>();
  // Made for the first box watched; null where the page cannot tell.
  private observer: IntersectionObserver | null | undefined = typeof IntersectionObserver === 'undefined' ? null : undefined;

  // `onNear`: pieces came near the view.
  constructor(private readonly onNear: () => void) {}

  has = (index: number): boolean => this.observer === null || this.near.has(index);

  // Whether any piece in [start, end) is near.
  anyIn(gaps: readonly (readonly [number, number])[]): boolean {
    if (this.observer === null) return gaps.length > 0;
    for (const index of this.near) if (gaps.some(([start, end]) => index >= start && index < end)) return true;
    return false;
  }

  // The ref of a piece's empty box (its index in `data-piece`).
  watch = (element: HTMLElement | null): (() => void) | undefined => {
    if (!element) return undefined;
    const observer = this.observerFor(element);
    if (!observer) return undefined;
    observer.observe(element);
    return () => {
      observer.unobserve(element);
      this.near.delete(Number(element.dataset.piece));
    };
  };

  disconnect(): void {
    this.observer?.disconnect();
    this.near.clear();
  }

  private observerFor(element: HTMLElement): IntersectionObserver | null {
    if (this.observer !== undefined) return this.observer;
    this.observer = new IntersectionObserver((entries) => {
      let came = false;
      for (const entry of entries) {
        const index = Number((entry.target as HTMLElement).dataset.piece);
        if (entry.isIntersecting) {
          came ||= !this.near.has(index);
          this.near.add(index);
        } else {
          this.near.delete(index);
        }
      }
      if (came) this.onNear();
    }, { root: element.closest(SCROLLERS), rootMargin: MARGIN });
    return this.observer;
  }
}
