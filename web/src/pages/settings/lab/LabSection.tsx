import { useState } from 'react';
import { errorText, invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';
import type { ConfigEditor } from '../../common/use-autosave';
import { SettingCard, SettingRow, Switch } from '../../common/Switch';

const ERROR_PREFIX = '错误:';

// The normalisation tester's result: a refusal, a failure or the processed text.
export async function runNormalizationTest(testText: string, rulesText: string): Promise<string> {
  if (!testText.trim()) return t('settings.lab.enterTestText');
  if (!rulesText.trim()) return t('settings.lab.enterRules');
  try {
    return await invoke('test_text_normalization', { testText, rulesText });
  } catch (error) {
    return `${ERROR_PREFIX} ${errorText(error)}`;
  }
}

function isFailure(result: string): boolean {
  return result.startsWith(ERROR_PREFIX) || result === t('settings.lab.enterTestText') || result === t('settings.lab.enterRules');
}

// The lab section: features still being refined.
export function LabSection({ editor, onChannelChanged }: { editor: ConfigEditor; onChannelChanged: () => void }) {
  const config = editor.latest();
  const [testText, setTestText] = useState(t('settings.lab.defaultTestText'));
  const [result, setResult] = useState('');
  const [testing, setTesting] = useState(false);
  const [confirmReset, setConfirmReset] = useState(false);
  const rules = config.text_normalization_rules ?? '';

  const test = async () => {
    setTesting(true);
    setResult(await runNormalizationTest(testText, rules));
    setTesting(false);
  };

  return (
    <div className="lab-section">
      <p className="setting-row-hint">{t('settings.lab.description')}</p>
      <SettingCard>
        <SettingRow title={t('settings.lab.textNormalization')} hint={t('settings.lab.textNormalizationHint')}>
          <Switch checked={config.text_normalization_enabled ?? false} label={t('settings.lab.textNormalization')}
            onChange={(on) => editor.applyLater({ ...editor.latest(), text_normalization_enabled: on })} />
        </SettingRow>
        {config.text_normalization_enabled && (
          <div className="lab-rules">
            <div className="lab-label-row">
              <span className="setting-row-title">{t('settings.lab.rules')}</span>
              <button type="button" className="link-button" onClick={() => setConfirmReset(true)}>{t('settings.lab.resetRules')}</button>
            </div>
            <textarea className="text-input monospace" rows={6} value={rules} spellCheck={false} autoCorrect="off"
              aria-label={t('settings.lab.rules')} placeholder={t('settings.lab.rulesPlaceholder')}
              onChange={(event) => editor.applyLater({ ...editor.latest(), text_normalization_rules: event.target.value })} />
            <div className="setting-row-hint">{t('settings.lab.rulesHint')}</div>
            <div className="setting-row-title">{t('settings.lab.testText')}</div>
            <textarea className="text-input" rows={3} value={testText} aria-label={t('settings.lab.testText')}
              placeholder={t('settings.lab.testTextPlaceholder')} onChange={(event) => setTestText(event.target.value)} />
            <div className="setting-row-hint">{t('settings.lab.testTextHint')}</div>
            <button type="button" className="button-secondary" disabled={testing} onClick={() => void test()}>
              {testing ? t('settings.lab.testing') : t('settings.lab.runTest')}
            </button>
            {result && (
              <div className={isFailure(result) ? 'lab-result failure' : 'lab-result success'} role="status">
                <span aria-hidden="true">{isFailure(result) ? '✕' : '✓'}</span>
                <span className="pre-line">{result}</span>
              </div>
            )}
          </div>
        )}
      </SettingCard>
      <SettingCard>
        <SettingRow title={t('settings.lab.directInput')} hint={t('settings.lab.useDirectInputHint')}>
          <Switch checked={config.use_direct_input ?? false} label={t('settings.lab.directInput')}
            onChange={(on) => editor.applyLater({ ...editor.latest(), use_direct_input: on })} />
        </SettingRow>
        <SettingRow title={t('settings.lab.testPlan')} hint={t('settings.lab.testPlanHint')}>
          <Switch checked={config.test_plan ?? false} label={t('settings.lab.testPlan')} onChange={(on) => {
            editor.applyLater({ ...editor.latest(), test_plan: on });
            onChannelChanged();
          }} />
        </SettingRow>
        <SettingRow title={t('settings.lab.recallTitle')} hint={t('settings.lab.recallHint')}>
          <Switch checked={config.ai?.memory_learning?.recall_homepage_visible !== false} label={t('settings.lab.recallTitle')}
            onChange={(on) => {
              const current = editor.latest();
              editor.applyLater({ ...current, ai: { ...current.ai, memory_learning: { ...current.ai?.memory_learning, recall_homepage_visible: on } } });
            }} />
        </SettingRow>
      </SettingCard>
      <SettingCard title={t('settings.lab.debugMode')}>
        <SettingRow title={t('settings.lab.enableDebugMode')} hint={t('settings.lab.debugModeHint')}>
          <Switch checked={config.debug_mode ?? false} label={t('settings.lab.enableDebugMode')}
            onChange={(on) => editor.applyLater({ ...editor.latest(), debug_mode: on })} />
        </SettingRow>
      </SettingCard>
      {confirmReset && (
        <Modal title={t('settings.lab.resetTitle')} onClose={() => setConfirmReset(false)} closeButton={false}>
          <p>{t('settings.lab.resetDesc')}</p>
          <div className="modal-footer">
            <button type="button" className="button-secondary" onClick={() => setConfirmReset(false)}>{t('common.cancel')}</button>
            <button type="button" className="button-primary" onClick={() => {
              setConfirmReset(false);
              editor.applyLater({ ...editor.latest(), text_normalization_rules: t('settings.lab.defaultRules') });
            }}>{t('settings.lab.resetRules')}</button>
          </div>
        </Modal>
      )}
    </div>
  );
}
