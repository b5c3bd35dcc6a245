// The configuration as the main window holds it: the native `AppConfig` as a
// JSON object (snake_case keys). Pages read the fields they show.
export type AppConfig = Record<string, unknown> & {
  theme?: string | null;
  auth?: { user?: { id?: string; displayName?: string; avatarUrl?: string } | null } | null;
};

export type ConfigSetter = (next: AppConfig | ((previous: AppConfig) => AppConfig)) => void;
