import { invoke } from '../bridge/bridge';

// Dims the native window frame while a modal layer covers the page: an
// element whose class ends in "-overlay" or "-backdrop" and that is
// positioned "fixed" when it is found.

function isModalLayer(element: Element): boolean {
  const modalClass = [...element.classList].some((name) => name.endsWith('-overlay') || name.endsWith('-backdrop'));
  return modalClass && getComputedStyle(element).position === 'fixed';
}

// The elements whose class attribute may hold such a class (isModalLayer
// decides): the page adds and removes thousands of elements at once (a long
// chat answer), and only these few are worth a look.
const LAYER_CANDIDATES = '[class$="-overlay"], [class*="-overlay "], [class$="-backdrop"], [class*="-backdrop "]';

function candidatesIn(node: Node): Element[] {
  if (!(node instanceof Element)) return [];
  const inside = [...node.querySelectorAll(LAYER_CANDIDATES)];
  return node.matches(LAYER_CANDIDATES) ? [node, ...inside] : inside;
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

  for (const element of candidatesIn(document.body)) if (isModalLayer(element)) layers.add(element);
  sendState();

  new MutationObserver((mutations) => {
    let changed = false;
    // A removed layer is one no longer in the page, whichever ancestor went.
    for (const layer of layers) {
      if (!layer.isConnected) changed = layers.delete(layer) || changed;
    }
    for (const mutation of mutations) {
      for (const node of mutation.addedNodes) {
        for (const element of candidatesIn(node)) {
          if (element.isConnected && !layers.has(element) && isModalLayer(element)) {
            layers.add(element);
            changed = true;
          }
        }
      }
    }
    if (changed) sendState();
  }).observe(document.body, { childList: true, subtree: true });
}
