import { useEffect, useRef, type RefObject } from 'react';

// The open layers of a window (the settings layer, dialogs, previews), innermost
// last. Escape reaches the innermost layer only, and keyboard focus stays
// inside it: it moves in when a layer opens, Tab wraps at its ends, and focus
// goes back where it was when the layer closes.

interface Layer {
  element: RefObject<HTMLElement | null>;
  escape: RefObject<(() => void) | undefined>;
  returnFocus: Element | null;
}

const stack: Layer[] = [];
let installed = false;

const FOCUSABLE = [
  'a[href]', 'button:not([disabled])', 'input:not([disabled]):not([type="hidden"])', 'select:not([disabled])',
  'textarea:not([disabled])', 'iframe', '[contenteditable="true"]', '[tabindex]:not([tabindex="-1"])',
].join(',');

function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !element.closest('[hidden], [inert]') && (typeof element.checkVisibility !== 'function' || element.checkVisibility()),
  );
}

function innermost(): HTMLElement | null {
  return stack.at(-1)?.element.current ?? null;
}

function focusInto(root: HTMLElement): void {
  if (root.contains(document.activeElement)) return;
  const [first] = focusableIn(root);
  if (first) {
    first.focus();
    return;
  }
  if (!root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
  root.focus();
}

function onKeyDown(event: KeyboardEvent): void {
  const layer = stack.at(-1);
  const root = layer?.element.current;
  if (!layer || !root) return;
  if (event.key === 'Escape') {
    // A control that handles Escape itself (an open list, a key recorder) marks the event.
    if (event.defaultPrevented) return;
    const escape = layer.escape.current;
    if (!escape) return;
    event.preventDefault();
    escape();
    return;
  }
  if (event.key !== 'Tab') return;
  const stops = focusableIn(root);
  if (stops.length === 0) {
    event.preventDefault();
    focusInto(root);
    return;
  }
  const first = stops[0] as HTMLElement;
  const last = stops.at(-1) as HTMLElement;
  const active = document.activeElement;
  const inside = root.contains(active);
  if (event.shiftKey && (!inside || active === first || active === root)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

// Focus that lands behind the innermost layer (a click on the page behind, a
// script) is brought back in.
function onFocusIn(event: FocusEvent): void {
  const root = innermost();
  if (root && event.target instanceof Node && !root.contains(event.target)) focusInto(root);
}

function install(): void {
  if (installed) return;
  installed = true;
  window.addEventListener('keydown', onKeyDown);
  document.addEventListener('focusin', onFocusIn);
}

// Makes `element` a layer while `active`; `onEscape` (none: Escape does nothing) closes it.
export function useLayer(element: RefObject<HTMLElement | null>, options: { active?: boolean; onEscape?: () => void } = {}): void {
  const { active = true, onEscape } = options;
  const escape = useRef(onEscape);
  escape.current = onEscape;
  // What had focus when the layer opened, read while rendering: by the time an
  // effect runs, an autofocused control inside the layer has already taken it.
  const opener = useRef<Element | null>(null);
  if (!active) opener.current = null;
  else opener.current ??= document.activeElement;
  useEffect(() => {
    if (!active) return undefined;
    install();
    const layer: Layer = { element, escape, returnFocus: opener.current };
    stack.push(layer);
    const root = element.current;
    if (root) focusInto(root);
    return () => {
      const at = stack.indexOf(layer);
      if (at >= 0) stack.splice(at, 1);
      const focusWasInside = !root?.isConnected || root.contains(document.activeElement) || document.activeElement === document.body;
      const back = layer.returnFocus;
      if (focusWasInside && back instanceof HTMLElement && back.isConnected) back.focus();
      else if (focusWasInside) {
        const below = innermost();
        if (below) focusInto(below);
      }
    };
  }, [active, element]);
}
