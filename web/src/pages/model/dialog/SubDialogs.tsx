import { useRef, useState } from 'react';
import { t } from '../../../i18n/translate';
import { useLayer } from '../../../shell/layers';

// The add-model sub-dialog: one id, refused when blank or already listed.
export function AddModelDialog({
  title,
  placeholder,
  existing,
  onAdd,
  onClose,
}: {
  title: string;
  placeholder: string;
  existing: string[];
  onAdd: (model: string) => void;
  onClose: () => void;
}) {
  const [value, setValue] = useState('');
  const trimmed = value.trim();
  const duplicate = trimmed !== '' && existing.includes(trimmed);
  const confirm = () => {
    if (trimmed && !duplicate) onAdd(trimmed);
  };
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog, { onEscape: onClose });
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} className="modal" role="dialog" aria-modal="true" aria-label={title}>
        <header className="modal-header"><h2>{title}</h2></header>
        <input className={duplicate ? 'text-input invalid' : 'text-input'} autoFocus value={value} placeholder={placeholder}
          spellCheck={false} autoCorrect="off" autoCapitalize="off" autoComplete="off" onChange={(event) => setValue(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
            // The key ends here: once the dialog closes, focus moves on and
            // the same Enter would press whatever receives it.
            event.preventDefault();
            confirm();
          }} />
        {duplicate && <p className="modal-error">{t('providerDialog.modelExists')}</p>}
        <div className="modal-footer">
          <button type="button" className="button-secondary" onClick={onClose}>{t('common.cancel')}</button>
          <button type="button" className="button-primary" disabled={!trimmed || duplicate} onClick={confirm}>{t('providerDialog.confirm')}</button>
        </div>
      </div>
    </div>
  );
}

// Chooses the model a test runs with.
export function SelectTestModelDialog({
  models,
  preselected,
  onStart,
  onClose,
}: {
  models: { id: string; name: string; recommended?: boolean }[];
  preselected: string | null;
  onStart: (model: string) => void;
  onClose: () => void;
}) {
  const [chosen, setChosen] = useState<string | null>(preselected);
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog, { onEscape: onClose });
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} className="modal" role="dialog" aria-modal="true" aria-label={t('providerDialog.selectTestModel')}>
        <header className="modal-header"><h2>{t('providerDialog.selectTestModel')}</h2></header>
        <p className="setting-row-hint">{t('providerDialog.selectTestModelHint')}</p>
        <div role="radiogroup" className="test-model-list">
          {models.map((model) => (
            <label key={model.id} className="test-model-option">
              <input type="radio" name="test-model" checked={chosen === model.id} onChange={() => setChosen(model.id)} />
              <span>{model.name}</span>
              {model.recommended && <span className="badge">{t('model.recommended')}</span>}
            </label>
          ))}
        </div>
        <div className="modal-footer">
          <button type="button" className="button-secondary" onClick={onClose}>{t('common.cancel')}</button>
          <button type="button" className="button-primary start-test" disabled={!chosen} onClick={() => chosen && onStart(chosen)}>
            {t('providerDialog.startTest')}
          </button>
        </div>
      </div>
    </div>
  );
}

// A secret field: a password input with the dialog's shared show/hide eye.
export function SecretInput({
  value,
  onChange,
  placeholder,
  label,
  shown,
  onToggle,
  inputRef,
}: {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  label: string;
  shown: boolean;
  onToggle: () => void;
  inputRef?: React.Ref<HTMLInputElement>;
}) {
  return (
    <span className="secret-input">
      <input ref={inputRef} className="text-input" type={shown ? 'text' : 'password'} value={value} placeholder={placeholder} aria-label={label}
        spellCheck={false} autoCorrect="off" autoCapitalize="off" autoComplete="off" onChange={(event) => onChange(event.target.value)} />
      <button type="button" className="eye-button" aria-label={shown ? t('providerDialog.hideKey') : t('providerDialog.showKey')} onClick={onToggle}>
        {shown ? '◉' : '◎'}
      </button>
    </span>
  );
}

export function TextInput({ value, onChange, placeholder, label, readOnly = false }: { value: string; onChange: (value: string) => void; placeholder?: string; label: string; readOnly?: boolean }) {
  return (
    <input className="text-input" value={value} placeholder={placeholder} aria-label={label} readOnly={readOnly}
      spellCheck={false} autoCorrect="off" autoCapitalize="off" autoComplete="off" onChange={(event) => onChange(event.target.value)} />
  );
}
