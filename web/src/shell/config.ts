import type { AppConfig } from '../bridge/native.generated';

// The configuration as the main window holds it: the native `AppConfig` as
// its record tables describe it (snake_case keys).
export type { AppConfig };

export type ConfigSetter = (next: AppConfig | ((previous: AppConfig) => AppConfig)) => void;

// Stores the configuration: the given object, or the one held in memory when
// none is given, under a source label ("frontend.save_config" by default).
// A failure is passed on to the caller.
export type SaveConfig = (config?: AppConfig, source?: string) => Promise<void>;
