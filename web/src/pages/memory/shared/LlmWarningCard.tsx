import { t } from '../../../i18n/translate';

// The banner of a page whose feature needs a language model that is not set up.
export function LlmWarningCard({ title, subtitle, onAction }: { title: string; subtitle: string; onAction: () => void }) {
  return (
    <div className="llm-warning-card" role="note">
      <span className="llm-warning-icon" aria-hidden="true">!</span>
      <div className="llm-warning-text">
        <strong>{title}</strong>
        <span>{subtitle}</span>
      </div>
      <button type="button" className="llm-warning-action" onClick={onAction}>
        {t('model.goToConfig')}
      </button>
    </div>
  );
}
