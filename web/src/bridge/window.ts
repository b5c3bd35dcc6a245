import { currentWindowLabel, invoke, listen, type UnlistenFn } from './bridge';
import type { FrameworkCommands } from './framework';

// A handle of the calling window: its operations are the framework's window
// commands for this label; its events are those the desktop sends to it alone.
export interface PhysicalSize {
  width: number;
  height: number;
}

export interface WindowHandle {
  label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  setFocus(): Promise<void>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  center(): Promise<void>;
  startDragging(): Promise<void>;
  onFocusChanged(handler: (focused: boolean) => void): Promise<UnlistenFn>;
  onResized(handler: (size: PhysicalSize) => void): Promise<UnlistenFn>;
}

export const WINDOW_FOCUS_EVENT = 'orvane://focus';
export const WINDOW_BLUR_EVENT = 'orvane://blur';
export const WINDOW_RESIZE_EVENT = 'orvane://resize';

type WindowOperation = keyof FrameworkCommands extends infer C
  ? C extends `plugin:window|${infer Operation}`
    ? Operation
    : never
  : never;

export function getCurrentWindow(): WindowHandle {
  const label = currentWindowLabel();
  const run = (operation: WindowOperation) => invoke(`plugin:window|${operation}`, { label });
  const call = (operation: WindowOperation) => run(operation).then(() => undefined);
  return {
    label,
    show: () => call('show'),
    hide: () => call('hide'),
    setFocus: () => call('set_focus'),
    minimize: () => call('minimize'),
    maximize: () => call('maximize'),
    unmaximize: () => call('unmaximize'),
    isMaximized: () => invoke('plugin:window|is_maximized', { label }),
    center: () => call('center'),
    startDragging: () => call('start_dragging'),
    async onFocusChanged(handler) {
      const target = { kind: 'Window' as const, label };
      const focus = await listen(WINDOW_FOCUS_EVENT, () => handler(true), { target });
      const blur = await listen(WINDOW_BLUR_EVENT, () => handler(false), { target });
      return () => {
        focus();
        blur();
      };
    },
    onResized: (handler) =>
      listen(WINDOW_RESIZE_EVENT, (event) => handler(event.payload), {
        target: { kind: 'Window', label },
      }),
  };
}
