import { t, type TranslationKey } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { MarkdownEditor } from './editor/LazyMarkdownEditor';
import { LlmWarningCard } from './shared/LlmWarningCard';
import { Switch } from '../common/Switch';
import type { useStyleDocument } from './use-style-document';

// The style view: how much dictated text is tidied, the trailing period, and
// the free-form style note with its conflict bar.

type Level = 'raw' | 'light' | 'strong';
const LEVELS: { key: Level; title: TranslationKey; description: TranslationKey; example: TranslationKey }[] = [
  { key: 'raw', title: 'memory.center.rawTitle', description: 'memory.center.rawDesc', example: 'memory.center.rawExample' },
  { key: 'light', title: 'memory.center.lightTitle', description: 'memory.center.lightDesc', example: 'memory.center.lightExample' },
  { key: 'strong', title: 'memory.center.strongTitle', description: 'memory.center.strongDesc', example: 'memory.center.strongExample' },
];

const STYLE_LIMIT = 5000;
const COUNTER_FROM = Math.floor(STYLE_LIMIT * 0.8);

export function organiseLevel(config: AppConfig): Level {
  const level = config.voice_input_organize_level;
  return level === 'raw' || level === 'strong' ? level : 'light';
}

export function StyleView({
  config,
  onConfigChange,
  style,
  modelReady,
  onNavigateToModel,
}: {
  config: AppConfig;
  onConfigChange: (patch: Partial<AppConfig>) => void;
  style: ReturnType<typeof useStyleDocument>;
  modelReady: boolean;
  onNavigateToModel: () => void;
}) {
  const { form } = style;
  if (form.loading) return <p className="memory-loading">{t('memory.center.loading')}</p>;
  const level = organiseLevel(config);
  const removePeriod = config.remove_trailing_period ?? true;
  const length = form.profileNote.length;
  return (
    <div className="memory-style-view">
      {!modelReady && (
        <LlmWarningCard title={t('memory.center.fastModelMissing')} subtitle={t('memory.center.styleInactive')} onAction={onNavigateToModel} />
      )}
      <h3 className="memory-section-title">{t('memory.center.cleanupTitle')}</h3>
      <div className="organise-levels">
        {LEVELS.map((entry) => (
          <button
            key={entry.key}
            type="button"
            className={entry.key === level ? 'organise-level active' : 'organise-level'}
            aria-pressed={entry.key === level}
            onClick={() => onConfigChange({ voice_input_organize_level: entry.key })}
          >
            <strong>{t(entry.title)}</strong>
            <span className="organise-level-description">{t(entry.description)}</span>
            <span className="organise-level-example">{t(entry.example)}</span>
          </button>
        ))}
      </div>
      <div className="memory-setting-row">
        <span>{t('memory.center.removeTrailingPeriod')}</span>
        <Switch
          checked={removePeriod}
          label={t('memory.center.removeTrailingPeriod')}
          onChange={() => onConfigChange({ remove_trailing_period: !removePeriod })}
        />
      </div>
      <h3 className="memory-section-title">{t('memory.center.customStyle')}</h3>
      <MarkdownEditor
        editorKey={form.editorKey}
        initialValue={form.profileNote}
        placeholder={t('memory.center.stylePlaceholder')}
        ariaLabel={t('memory.center.stylePlaceholder')}
        className="memory-style-editor"
        onChange={style.change}
        onBlur={style.blur}
      />
      {length >= COUNTER_FROM && (
        <p className={length > STYLE_LIMIT ? 'memory-counter over' : 'memory-counter'}>
          {length}/{STYLE_LIMIT}
        </p>
      )}
      {form.conflict && (
        <div className="memory-conflict-bar" role="alert">
          <span>{t('memory.center.externalStyleConflict')}</span>
          <div className="memory-conflict-actions">
            <button type="button" className="button-secondary" disabled={form.saving} onClick={() => void style.useDiskVersion()}>
              {t('memory.detail.useDiskVersion')}
            </button>
            <button type="button" className="button-primary" disabled={form.saving} onClick={() => void style.keepMyVersion()}>
              {t('memory.detail.keepMyVersion')}
            </button>
          </div>
        </div>
      )}
      <p className="memory-status" role="status">
        {form.saving ? t('common.saving') : form.error ? t('memory.center.saveFailedWithMessage', { message: form.error }) : ''}
      </p>
    </div>
  );
}
