import type { AppCatalogEntry, MemoryLearningCustomApp } from '../../../bridge/native.generated';

export const PICKER_ROW_LIMIT = 80;

const SEARCHED_FIELDS = ['label', 'app_name', 'bundle_id', 'app_user_model_id', 'package_family_name', 'executable_basename'] as const;

// The installed applications not added yet that match the search, at most 80.
export function pickerRows(apps: AppCatalogEntry[], added: MemoryLearningCustomApp[], search: string): AppCatalogEntry[] {
  const addedIds = new Set(added.map((app) => app.id));
  const needle = search.trim().toLowerCase();
  return apps
    .filter((app) => !addedIds.has(app.id))
    .filter((app) => needle === '' || SEARCHED_FIELDS.some((field) => app[field]?.toLowerCase().includes(needle)))
    .slice(0, PICKER_ROW_LIMIT);
}

const unique = (values: (string | null | undefined)[]) => [...new Set(values.filter((value): value is string => !!value?.trim()))];

// Where the native side may find an application's icon, best first.
export function iconSources(app: AppCatalogEntry): string[] {
  const listed = unique(app.icon_sources ?? []);
  if (listed.length > 0) return listed;
  if (app.platform === 'windows') {
    return unique([
      app.app_user_model_id ? `shell:AppsFolder\\${app.app_user_model_id}` : null,
      app.shortcut_path,
      app.icon_source,
      app.executable_path,
    ]);
  }
  return unique([app.bundle_path, app.icon_source, app.executable_path, app.shortcut_path]);
}

export function rowSubtitle(app: AppCatalogEntry): string {
  return [app.bundle_id, app.executable_basename, app.app_name, app.id].find((value) => !!value) ?? '';
}

export const letterIcon = (label: string) => (Array.from(label)[0] ?? '?').toUpperCase();
