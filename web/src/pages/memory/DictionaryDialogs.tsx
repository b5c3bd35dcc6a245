import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Modal } from '../../shell/Modal';
import { t } from '../../i18n/translate';
import type { DictionaryEntry, DictionaryItem } from './dictionary-text';
import { PLAIN_INPUT } from './shared/input-attributes';
import { Switch } from '../common/Switch';
import { isRevisionConflict, type DictionaryEditContext } from './use-dictionary';

// The add, edit and delete dialogs of the dictionary. A failed write keeps the
// dialog open with the input, and says whether the dictionary changed elsewhere.

function failureText(error: unknown, deleting: boolean): string {
  if (isRevisionConflict(error)) return t(deleting ? 'memory.dictionaryModal.conflictDelete' : 'memory.dictionaryModal.conflictSave');
  return t(deleting ? 'memory.dictionaryModal.deleteFailed' : 'memory.dictionaryModal.saveFailed');
}

export function EntryPreview({ item }: { item: DictionaryEntry }) {
  return item.type === 'rule' ? (
    <>
      <span>{item.from}</span>
      <span className="dictionary-arrow">→</span>
      <span>{item.to}</span>
    </>
  ) : (
    <span>{item.term}</span>
  );
}

// The switch between one term and a correction, with its inputs.
function useEntryFields(initial: DictionaryItem | null) {
  const [isRule, setIsRule] = useState(initial?.type === 'rule');
  const [term, setTerm] = useState(initial?.type === 'term' ? initial.term : '');
  const [from, setFrom] = useState(initial?.type === 'rule' ? initial.from : '');
  const [to, setTo] = useState(initial?.type === 'rule' ? initial.to : '');
  const firstInput = useRef<HTMLInputElement>(null);
  useEffect(() => firstInput.current?.focus(), [isRule]);
  const entry = (): DictionaryEntry | null => {
    if (isRule) return from.trim() && to.trim() ? { type: 'rule', from: from.trim(), to: to.trim() } : null;
    return term.trim() ? { type: 'term', term: term.trim() } : null;
  };
  const switchMode = (rule: boolean) => {
    if (rule) setTo(term);
    else setTerm(to);
    setIsRule(rule);
  };
  return { isRule, term, from, to, setTerm, setFrom, setTo, switchMode, entry, firstInput };
}

type Fields = ReturnType<typeof useEntryFields>;

function EntryInputs({ fields, onEdit, onEnter }: { fields: Fields; onEdit: () => void; onEnter: () => void }) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onEnter();
  };
  const input = (value: string, set: (text: string) => void, placeholder: string, first: boolean) => (
    <input
      {...PLAIN_INPUT}
      ref={first ? fields.firstInput : undefined}
      className="text-input"
      value={value}
      placeholder={placeholder}
      onKeyDown={onKeyDown}
      onChange={(event) => {
        set(event.target.value);
        onEdit();
      }}
    />
  );
  return (
    <>
      <label className="dictionary-mode-switch">
        <span>{t('memory.dictionaryModal.correctionToggle')}</span>
        <Switch
          checked={fields.isRule}
          label={t('memory.dictionaryModal.correctionToggle')}
          onChange={(rule) => {
            fields.switchMode(rule);
            onEdit();
          }}
        />
      </label>
      {fields.isRule ? (
        <div className="dictionary-rule-inputs">
          {input(fields.from, fields.setFrom, t('memory.dictionaryModal.fromPlaceholder'), true)}
          <span className="dictionary-arrow">→</span>
          {input(fields.to, fields.setTo, t('memory.dictionaryModal.toPlaceholder'), false)}
        </div>
      ) : (
        input(fields.term, fields.setTerm, t('memory.dictionaryModal.termPlaceholder'), true)
      )}
    </>
  );
}

function DialogError({ text }: { text: string | null }) {
  return text ? (
    <p className="modal-error" role="alert">
      {text}
    </p>
  ) : null;
}

export function DictionaryAddModal({ onAdd, onClose }: { onAdd: (entry: DictionaryEntry) => Promise<void>; onClose: () => void }) {
  const fields = useEntryFields(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const entry = fields.entry();
  const submit = async () => {
    if (!entry || busy) return;
    setBusy(true);
    try {
      await onAdd(entry);
      onClose();
    } catch (failure) {
      console.error('[MemoryCenter] dictionary add failed:', failure);
      setError(failureText(failure, false));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={t('memory.dictionaryModal.addTitle')} onClose={onClose} busy={busy} className="dictionary-modal" closeOnBackdrop={false}>
      <EntryInputs fields={fields} onEdit={() => setError(null)} onEnter={() => void submit()} />
      <DialogError text={error} />
      <footer className="modal-footer">
        <button type="button" className="button-primary" disabled={!entry || busy} onClick={() => void submit()}>
          {busy ? t('memory.dictionaryModal.adding') : t('common.add')}
        </button>
      </footer>
    </Modal>
  );
}

export function DictionaryEditModal({
  context,
  onSave,
  onDelete,
  onClose,
}: {
  context: DictionaryEditContext;
  onSave: (entry: DictionaryEntry) => Promise<void>;
  onDelete: () => Promise<void>;
  onClose: () => void;
}) {
  const fields = useEntryFields(context.item);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const entry = fields.entry();
  const busy = saving || deleting;
  const run = async (deletingNow: boolean, action: () => Promise<void>) => {
    const setBusy = deletingNow ? setDeleting : setSaving;
    setBusy(true);
    try {
      await action();
      onClose();
    } catch (failure) {
      console.error('[MemoryCenter] dictionary edit failed:', failure);
      setError(failureText(failure, deletingNow));
    } finally {
      setBusy(false);
    }
  };
  const save = () => {
    if (entry && !busy) void run(false, () => onSave(entry));
  };
  const pressDelete = () => {
    if (busy) return;
    if (!confirming) {
      setConfirming(true);
      return;
    }
    void run(true, onDelete);
  };
  return (
    <Modal title={t('memory.dictionaryModal.editTitle')} onClose={onClose} busy={busy} className="dictionary-modal" closeOnBackdrop={false}>
      <EntryInputs
        fields={fields}
        onEdit={() => {
          setError(null);
          setConfirming(false);
        }}
        onEnter={save}
      />
      <DialogError text={error} />
      <footer className="modal-footer">
        <button type="button" className={confirming ? 'button-danger' : 'button-secondary'} disabled={busy} onClick={pressDelete}>
          {deleting ? t('skill.deleting') : confirming ? t('memory.detail.confirmDelete') : t('common.delete')}
        </button>
        <button type="button" className="button-primary" disabled={!entry || busy} onClick={save}>
          {saving ? t('common.saving') : t('common.save')}
        </button>
      </footer>
    </Modal>
  );
}

export function DictionaryDeleteDialog({
  context,
  onDelete,
  onClose,
}: {
  context: DictionaryEditContext;
  onDelete: () => Promise<void>;
  onClose: () => void;
}) {
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const rule = context.item.type === 'rule';
  const confirm = async () => {
    setDeleting(true);
    try {
      await onDelete();
      onClose();
    } catch (failure) {
      console.error('[MemoryCenter] dictionary delete failed:', failure);
      setError(failureText(failure, true));
    } finally {
      setDeleting(false);
    }
  };
  return (
    <Modal
      title={t(rule ? 'memory.dictionaryModal.deleteRuleTitle' : 'memory.dictionaryModal.deleteTermTitle')}
      onClose={onClose}
      busy={deleting}
      className="dictionary-modal"
      closeButton={false}
    >
      <p className="dialog-description">
        {t(rule ? 'memory.dictionaryModal.deleteRuleDescription' : 'memory.dictionaryModal.deleteTermDescription')}
      </p>
      <div className="dictionary-preview">
        <EntryPreview item={context.item} />
      </div>
      <DialogError text={error} />
      <footer className="modal-footer">
        <button type="button" className="button-secondary" disabled={deleting} onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="button-danger" disabled={deleting} onClick={() => void confirm()}>
          {deleting ? t('skill.deleting') : t('common.delete')}
        </button>
      </footer>
    </Modal>
  );
}
