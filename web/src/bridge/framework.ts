import type { RawBody } from './transport';

// The desktop framework's own commands ("plugin:<name>|<command>") and the
// events that the windows send each other, typed here beside the native
// side's generated ones (native.generated.ts).

type WindowLabelArgs = { label: string };
type NoArgs = Record<string, never>;

export interface FrameworkCommands {
  'plugin:event|emit': { args: { event: string; payload: unknown }; result: null };
  'plugin:window|show': { args: WindowLabelArgs; result: null };
  'plugin:window|hide': { args: WindowLabelArgs; result: null };
  'plugin:window|set_focus': { args: WindowLabelArgs; result: null };
  'plugin:window|minimize': { args: WindowLabelArgs; result: null };
  'plugin:window|maximize': { args: WindowLabelArgs; result: null };
  'plugin:window|unmaximize': { args: WindowLabelArgs; result: null };
  'plugin:window|is_maximized': { args: WindowLabelArgs; result: boolean };
  'plugin:window|center': { args: WindowLabelArgs; result: null };
  'plugin:window|start_dragging': { args: WindowLabelArgs; result: null };
  'plugin:process|restart': { args: NoArgs; result: null };
  'plugin:shell|open': { args: { path: string; with?: string }; result: null };
  'plugin:opener|open_url': { args: { url: string; with?: string }; result: null };
  'plugin:app|version': { args: NoArgs; result: string };
  'plugin:autostart|is_enabled': { args: NoArgs; result: boolean };
  'plugin:autostart|enable': { args: NoArgs; result: null };
  'plugin:autostart|disable': { args: NoArgs; result: null };
}

// A page id, or a page with the settings section to open.
export type NavigationPayload = string | { page: string; section?: string };

// Events a window sends to the others, and the framework's window events.
export interface PageEvents {
  'theme-changed': { theme: 'light' | 'dark' };
  'navigate-to-page': NavigationPayload;
  'open-login-modal': null;
  'microphone-permission-granted': null;
  'accessibility-permission-granted': null;
  'orvane://focus': null;
  'orvane://blur': null;
  'orvane://resize': { width: number; height: number };
}

export type { RawBody };
