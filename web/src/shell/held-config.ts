import { createContext, useCallback, useRef, useState } from 'react';
import type { AppConfig, ConfigSetter } from './config';

// The window's configuration in memory, changed through one setter that
// keeps the newest copy at hand at once. A page that edits the configuration
// starts from that copy: the copy of its last render may miss a change
// another page made in the same moment (a switch clicked while a page's
// first effects still run), and an edit of that older copy would undo it.
export function useHeldConfig(initial: () => AppConfig): {
  config: AppConfig;
  setConfig: ConfigSetter;
  newest: () => AppConfig;
} {
  const [config, setState] = useState(initial);
  const held = useRef(config);
  const setConfig: ConfigSetter = useCallback((next) => {
    held.current = typeof next === 'function' ? next(held.current) : next;
    setState(held.current);
  }, []);
  const newest = useCallback(() => held.current, []);
  return { config, setConfig, newest };
}

// The newest configuration in memory, for the pages that edit it (one
// function for the window's life).
export const NewestConfig = createContext<(() => AppConfig) | null>(null);
