import { useState } from 'react';
import type { MemoryLearningSettings } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';
import { AppPicker } from './AppPicker';
import { addCustomApps, BUILT_IN_APPS, customAppKey, enabledKeys, removeCustomApp, toggleKey } from './recall-config';
import { useInstalledApps } from './use-installed-apps';

// Edits a working copy of the Total Recall section; nothing is stored before "保存设置".
export function SettingsDialog({
  initial,
  onSave,
  onClose,
}: {
  initial: MemoryLearningSettings;
  onSave: (copy: MemoryLearningSettings) => void;
  onClose: () => void;
}) {
  const [copy, setCopy] = useState(initial);
  const [pickerOpen, setPickerOpen] = useState(false);
  // Loaded once for the life of the dialog, the picker's icons with them.
  const catalog = useInstalledApps();
  const enabled = enabledKeys(copy);
  const pill = (key: string, label: string, remove?: () => void) => (
    <span key={key} className={enabled.includes(key) ? 'recall-app-pill on' : 'recall-app-pill'}>
      <button type="button" aria-pressed={enabled.includes(key)} onClick={() => setCopy((current) => toggleKey(current, key))}>
        {label}
      </button>
      {remove && (
        <button type="button" className="recall-app-remove" aria-label={t('home.totalRecall.removeApp', { name: label })}
          title={t('home.totalRecall.removeApp', { name: label })} onClick={remove}>
          ×
        </button>
      )}
    </span>
  );

  return (
    <Modal onClose={onClose} closeButton={false} className="recall-settings-dialog">
      <header className="recall-settings-header">
        <span className="recall-dialog-icon small" aria-hidden="true">◎</span>
        <div>
          <h2>{t('home.totalRecall.settingsTitle')}</h2>
          <p className="recall-dialog-description">{t('home.totalRecall.settingsDescription')}</p>
        </div>
        <button type="button" className="modal-close" aria-label={t('home.totalRecall.closeSettings')} onClick={onClose}>
          ×
        </button>
      </header>
      <section className="recall-settings-section">
        <div className="recall-settings-section-head">
          <div>
            <h3>{t('home.totalRecall.communicationScenes')}</h3>
            <p>{t('home.totalRecall.communicationScenesDesc')}</p>
          </div>
          <button type="button" className="button-secondary" onClick={() => setPickerOpen(true)}>
            + {t('home.totalRecall.addApp')}
          </button>
        </div>
        <div className="recall-app-pills">
          {BUILT_IN_APPS.map((app) => pill(app.key, t(app.label)))}
          {(copy.custom_apps ?? []).map((app) =>
            pill(customAppKey(app.id), app.label, () => setCopy((current) => removeCustomApp(current, app.id))),
          )}
        </div>
      </section>
      <section className="recall-settings-section">
        <h3>{t('home.totalRecall.continuousLearning')}</h3>
        <p>{t('home.totalRecall.continuousLearningDesc')}</p>
      </section>
      <footer className="modal-footer">
        <button type="button" className="button-secondary" onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="button-primary" onClick={() => onSave(copy)}>
          {t('home.totalRecall.saveSettings')}
        </button>
      </footer>
      {pickerOpen && (
        <AppPicker
          catalog={catalog}
          added={copy.custom_apps ?? []}
          onClose={() => setPickerOpen(false)}
          onAdd={(chosen) => {
            setCopy((current) => addCustomApps(current, chosen));
            setPickerOpen(false);
          }}
        />
      )}
    </Modal>
  );
}
