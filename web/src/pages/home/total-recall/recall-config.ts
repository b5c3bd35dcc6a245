import type { AppCatalogEntry, MemoryLearningCustomApp, MemoryLearningSettings } from '../../../bridge/native.generated';
import type { TranslationKey } from '../../../i18n/translate';
import type { AppConfig } from '../../../shell/config';

// The capture scope the native side expects; other scopes are no longer written.
const CAPTURE_SCOPE = 'wechat';
const DEFAULT_ENABLED = ['wechat'];

export const BUILT_IN_APPS: { key: string; label: TranslationKey }[] = [
  { key: 'wechat', label: 'home.totalRecall.apps.messages' },
  { key: 'wecom', label: 'home.totalRecall.apps.wecom' },
  { key: 'feishu', label: 'home.totalRecall.apps.feishu' },
  { key: 'dingtalk', label: 'home.totalRecall.apps.dingtalk' },
];

export const customAppKey = (id: string) => `custom:${id}`;

export function recallSection(config: AppConfig): MemoryLearningSettings {
  return config.ai?.memory_learning ?? {};
}

// The non-empty texts in their order, each once; anything but a list is the default.
export function normalizeEnabledApps(value: unknown): string[] {
  if (!Array.isArray(value)) return [...DEFAULT_ENABLED];
  return [...new Set(value.filter((key): key is string => typeof key === 'string' && key !== ''))];
}

const filled = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

// Entries with an id and a label, the first of each id.
export function normalizeCustomApps(value: unknown): MemoryLearningCustomApp[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  return value.filter((entry): entry is MemoryLearningCustomApp => {
    if (typeof entry !== 'object' || entry === null) return false;
    const { id, label } = entry as Record<string, unknown>;
    if (!filled(id) || !filled(label) || seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

// What the settings dialog edits, as the stored section reads.
export function workingCopy(config: AppConfig): MemoryLearningSettings {
  const section = recallSection(config);
  const copy: MemoryLearningSettings = {
    ...section,
    capture_scope: CAPTURE_SCOPE,
    enabled_apps: section.enabled_apps == null ? [...DEFAULT_ENABLED] : normalizeEnabledApps(section.enabled_apps),
  };
  if (section.custom_apps != null) copy.custom_apps = normalizeCustomApps(section.custom_apps);
  return copy;
}

// The configuration with the section's keys changed as given.
export function withRecallChanges(config: AppConfig, changes: MemoryLearningSettings): AppConfig {
  const section = { ...recallSection(config), ...changes, capture_scope: CAPTURE_SCOPE };
  return { ...config, ai: { ...config.ai, memory_learning: section } };
}

// The configuration with the dialog's working copy, normalised as it is stored.
export function withWorkingCopy(config: AppConfig, copy: MemoryLearningSettings): AppConfig {
  const changes: MemoryLearningSettings = { ...copy, enabled_apps: normalizeEnabledApps(copy.enabled_apps) };
  if (copy.custom_apps != null) changes.custom_apps = normalizeCustomApps(copy.custom_apps);
  return withRecallChanges(config, changes);
}

export const enabledKeys = (copy: MemoryLearningSettings) => copy.enabled_apps ?? DEFAULT_ENABLED;

export function toggleKey(copy: MemoryLearningSettings, key: string): MemoryLearningSettings {
  const enabled = enabledKeys(copy);
  return { ...copy, enabled_apps: enabled.includes(key) ? enabled.filter((known) => known !== key) : [...enabled, key] };
}

export function removeCustomApp(copy: MemoryLearningSettings, id: string): MemoryLearningSettings {
  return {
    ...copy,
    custom_apps: (copy.custom_apps ?? []).filter((app) => app.id !== id),
    enabled_apps: enabledKeys(copy).filter((key) => key !== customAppKey(id)),
  };
}

const COPIED_FIELDS = [
  'app_name', 'bundle_id', 'executable_path', 'executable_basename', 'app_user_model_id',
  'package_family_name', 'package_full_name', 'install_location',
] as const;

export function customAppOf(entry: AppCatalogEntry): MemoryLearningCustomApp {
  const app: MemoryLearningCustomApp = { id: entry.id, label: entry.label };
  for (const field of COPIED_FIELDS) if (entry[field] != null) app[field] = entry[field];
  return app;
}

// Each chosen application replaces its entry or joins the list, and is enabled.
export function addCustomApps(copy: MemoryLearningSettings, chosen: AppCatalogEntry[]): MemoryLearningSettings {
  const apps = [...(copy.custom_apps ?? [])];
  const enabled = [...enabledKeys(copy)];
  for (const entry of chosen) {
    const app = customAppOf(entry);
    const index = apps.findIndex((known) => known.id === app.id);
    if (index >= 0) apps[index] = app;
    else apps.push(app);
    if (!enabled.includes(customAppKey(app.id))) enabled.push(customAppKey(app.id));
  }
  return { ...copy, custom_apps: apps, enabled_apps: enabled };
}
