import { act } from '@testing-library/react';
import { onTestFinished, vi } from 'vitest';

// An IntersectionObserver whose view the test moves: `showOnly` tells every
// observer which of the elements it watches are in (or near) its view now.
// Stubbed as the page's global for the test that calls it.
export function fakeIntersections() {
  const observers = new Set<FakeObserver>();
  class FakeObserver {
    readonly watched = new Set<Element>();
    constructor(private readonly callback: IntersectionObserverCallback, readonly options?: IntersectionObserverInit) {
      observers.add(this);
    }
    observe(element: Element) {
      this.watched.add(element);
    }
    unobserve(element: Element) {
      this.watched.delete(element);
    }
    disconnect() {
      this.watched.clear();
      observers.delete(this);
    }
    tell(inView: (element: Element) => boolean) {
      const entries = [...this.watched].map((target) => ({ target, isIntersecting: inView(target) }) as IntersectionObserverEntry);
      if (entries.length > 0) this.callback(entries, this as unknown as IntersectionObserver);
    }
  }
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  onTestFinished(() => {
    vi.unstubAllGlobals();
  });
  return {
    observers,
    showOnly: (inView: (element: Element) => boolean) => act(() => observers.forEach((observer) => observer.tell(inView))),
  };
}
