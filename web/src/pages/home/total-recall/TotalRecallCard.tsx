import { useState } from 'react';
import type { MemoryLearningSettings } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import type { AppConfig, ConfigSetter, SaveConfig } from '../../../shell/config';
import { SaveStatusBanner } from '../../common/SaveStatusBanner';
import { Switch } from '../../common/Switch';
import { useConfigEditor } from '../../common/use-autosave';
import { EnableDialog } from './EnableDialog';
import { recallSection, withRecallChanges, withWorkingCopy, workingCopy } from './recall-config';
import { SettingsDialog } from './SettingsDialog';
import './total-recall.css';

// The home page's Total Recall switch and the way into its settings. A refused
// save puts the stored values back and says so, so the switch never shows
// capture off while it still runs.
export function TotalRecallCard({ config, setConfig, onSave }: { config: AppConfig; setConfig: ConfigSetter; onSave: SaveConfig }) {
  const editor = useConfigEditor(config, setConfig, onSave);
  const [enableOpen, setEnableOpen] = useState(false);
  const [settingsCopy, setSettingsCopy] = useState<MemoryLearningSettings | null>(null);
  const section = recallSection(config);
  if (section.recall_homepage_visible === false) return null;

  const enabled = section.total_recall_enabled === true;
  const save = (next: AppConfig) => void editor.applyNow(next);
  const toggle = () => {
    if (enabled) save(withRecallChanges(editor.latest(), { total_recall_enabled: false }));
    else if (section.total_recall_confirmed !== true) setEnableOpen(true);
    else save(withRecallChanges(editor.latest(), { total_recall_enabled: true }));
  };

  return (
    <section className="recall-card" aria-label={t('home.totalRecall.title')}>
      <div className="recall-card-text">
        <span className="recall-title-pill">
          <span className="recall-icon" aria-hidden="true">◎</span>
          {t('home.totalRecall.title')}
          <span className="recall-beta">Beta</span>
        </span>
        <span className="recall-card-description">
          {t(enabled ? 'home.totalRecall.descriptionOn' : 'home.totalRecall.descriptionOff')}
        </span>
      </div>
      <div className="recall-card-tools">
        {editor.status === 'error' && <SaveStatusBanner status="error" />}
        <button type="button" className="button-secondary recall-settings-button" title={t('home.totalRecall.settingsTitle')}
          onClick={() => setSettingsCopy(workingCopy(editor.latest()))}>
          {t('nav.settings')}
        </button>
        <span title={t(enabled ? 'home.totalRecall.pause' : 'home.totalRecall.enable')}>
          <Switch checked={enabled} label={t(enabled ? 'home.totalRecall.pause' : 'home.totalRecall.enable')} onChange={toggle} />
        </span>
      </div>
      {enableOpen && (
        <EnableDialog
          onClose={() => setEnableOpen(false)}
          onConfirm={() => {
            setEnableOpen(false);
            save(withRecallChanges(editor.latest(), { total_recall_enabled: true, total_recall_confirmed: true }));
          }}
        />
      )}
      {settingsCopy && (
        <SettingsDialog
          initial={settingsCopy}
          onClose={() => setSettingsCopy(null)}
          onSave={(copy) => {
            setSettingsCopy(null);
            save(withWorkingCopy(editor.latest(), copy));
          }}
        />
      )}
    </section>
  );
}
