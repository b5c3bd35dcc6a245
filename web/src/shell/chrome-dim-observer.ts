import { invoke } from '../bridge/bridge';

// Dims the native window frame while a modal layer covers the page: an
// element whose class ends in "-overlay" or "-backdrop" and that is
// positioned "fixed" when it is found.

function isModalLayer(element: Element): boolean {
  const modalClass = [...element.classList].some((name) => name.endsWith('-overlay') || name.endsWith('-backdrop'));
  return modalClass && getComputedStyle(element).position === 'fixed';
}

function elementsOf(node: Node): Element[] {
  if (!(node instanceof Element)) return [];
  return [node, ...node.querySelectorAll('*')];
}

let installed = false;

export function installChromeDimObserver(send: (dim: boolean) => Promise<unknown> = (dim) =>
  invoke('set_window_chrome_dim', { dim })): void {
  if (installed) return;
  installed = true;
  const layers = new Set<Element>();
  let lastSent: boolean | undefined;
  let chain: Promise<void> = Promise.resolve();

  const sendState = () => {
    const dim = layers.size > 0;
    chain = chain.then(async () => {
      if (dim === lastSent) return;
      lastSent = dim;
      await send(dim).catch(() => undefined);
    });
  };

  for (const element of elementsOf(document.body)) if (isModalLayer(element)) layers.add(element);
  sendState();

  new MutationObserver((mutations) => {
    const before = layers.size;
    let changed = false;
    for (const mutation of mutations) {
      for (const node of mutation.removedNodes) {
        for (const element of elementsOf(node)) changed = layers.delete(element) || changed;
      }
      for (const node of mutation.addedNodes) {
        for (const element of elementsOf(node)) {
          if (!layers.has(element) && isModalLayer(element)) {
            layers.add(element);
            changed = true;
          }
        }
      }
    }
    if (changed || layers.size !== before) sendState();
  }).observe(document.body, { childList: true, subtree: true });
}
