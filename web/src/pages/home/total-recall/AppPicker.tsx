import { useEffect, useMemo, useState } from 'react';
import type { AppCatalogEntry, MemoryLearningCustomApp } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';
import { letterIcon, pickerRows, rowSubtitle } from './app-catalog';
import type { InstalledApps } from './use-installed-apps';

// Chooses installed applications to add, over the settings dialog.
export function AppPicker({
  catalog,
  added,
  onAdd,
  onClose,
}: {
  catalog: InstalledApps;
  added: MemoryLearningCustomApp[];
  onAdd: (chosen: AppCatalogEntry[]) => void;
  onClose: () => void;
}) {
  const [search, setSearch] = useState('');
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const { state, apps, load, icons, fetchIcons } = catalog;
  const rows = useMemo(() => pickerRows(apps, added, search), [apps, added, search]);

  useEffect(() => {
    if (state !== 'idle') return undefined;
    const frame = requestAnimationFrame(load);
    return () => cancelAnimationFrame(frame);
  }, [state, load]);
  useEffect(() => {
    fetchIcons(state === 'loaded' ? rows : null);
    return () => fetchIcons(null);
  }, [rows, state, fetchIcons]);

  const toggle = (id: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return (
    <Modal onClose={onClose} closeButton={false} className="recall-picker">
      <header className="recall-settings-header">
        <div>
          <h2>{t('home.totalRecall.addApp')}</h2>
          <p className="recall-dialog-description">{t('home.totalRecall.selectAppsDesc')}</p>
        </div>
        <button type="button" className="modal-close" aria-label={t('home.totalRecall.closeAddApp')} onClick={onClose}>
          ×
        </button>
      </header>
      <input className="text-input recall-picker-search" type="search" value={search} autoFocus spellCheck={false}
        autoCorrect="off" autoCapitalize="off" autoComplete="off" aria-label={t('home.totalRecall.searchInstalledApps')}
        placeholder={t('home.totalRecall.searchInstalledApps')} onChange={(event) => setSearch(event.target.value)} />
      <div className="recall-picker-list">
        {state === 'loading' || state === 'idle' ? (
          <p className="recall-picker-state">{t('home.totalRecall.readingApps')}</p>
        ) : state === 'failed' ? (
          <p className="recall-picker-state" role="alert">
            {t('home.totalRecall.loadAppsFailed')}
            <button type="button" className="link-button" onClick={load}>{t('common.retry')}</button>
          </p>
        ) : rows.length === 0 ? (
          <p className="recall-picker-state">{t('home.totalRecall.noApps')}</p>
        ) : (
          rows.map((app) => {
            const icon = icons.get(app.id) ?? app.icon_data_url;
            return (
              <button key={app.id} type="button" className={selected.has(app.id) ? 'recall-picker-row selected' : 'recall-picker-row'}
                aria-pressed={selected.has(app.id)} data-app-id={app.id} onClick={() => toggle(app.id)}>
                {icon ? <img className="recall-app-icon" src={icon} alt="" /> : <span className="recall-app-icon letter">{letterIcon(app.label)}</span>}
                <span className="recall-picker-row-text">
                  <span className="recall-picker-row-label">{app.label}</span>
                  <span className="recall-picker-row-subtitle">{rowSubtitle(app)}</span>
                </span>
                <span className="recall-picker-check" aria-hidden="true">{selected.has(app.id) ? '✓' : ''}</span>
              </button>
            );
          })
        )}
      </div>
      <footer className="modal-footer">
        <button type="button" className="button-secondary" onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="button-primary" disabled={selected.size === 0}
          onClick={() => onAdd(apps.filter((app) => selected.has(app.id)))}>
          {selected.size === 0 ? t('home.totalRecall.addApp') : t('home.totalRecall.addAppCount', { count: selected.size })}
        </button>
      </footer>
    </Modal>
  );
}
