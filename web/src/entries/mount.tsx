import { StrictMode, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { nativeBridge } from '../bridge/webkit-transport';

// What a page served over the loopback bridge (a browser test, not the
// desktop) offers its test: the tests of a file share one page, and between
// two of them take the window's tree down and put a new one up in place of a
// reload, which would load and compile the whole bundle again.
export interface TestPage {
  unmount(): void;
  mount(): void;
}

declare global {
  interface Window {
    orvaneTestPage?: TestPage;
  }
}

// Mounts a window's root component into the page's "root" element.
export function mount(root: ReactNode): void {
  const element = document.getElementById('root');
  if (!element) throw new Error('the page has no root element');
  const render = (): Root => {
    const tree = createRoot(element);
    tree.render(<StrictMode>{root}</StrictMode>);
    return tree;
  };
  let tree: Root | null = render();
  if (nativeBridge()) return;
  window.orvaneTestPage = {
    unmount: () => {
      tree?.unmount();
      tree = null;
    },
    mount: () => {
      tree?.unmount();
      tree = render();
    },
  };
}
