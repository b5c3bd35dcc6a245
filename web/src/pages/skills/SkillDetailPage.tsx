import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/bridge';
import type { SkillEntry } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import { MarkdownEditor } from '../memory/editor/LazyMarkdownEditor';
import { GrowingTextArea } from '../memory/shared/GrowingTextArea';
import { LibraryBackButton } from '../memory/shared/LibraryBackButton';
import { NO_PASSWORD_MANAGER, PLAIN_INPUT } from '../memory/shared/input-attributes';
import { buildSkill, displayed, saveFailureMessage, type SkillMode } from './skill-save';
import { titleInputSize } from '../common/input-size';

// Creating, editing or viewing one voice-assistant skill. Going back saves;
// a skill that cannot be saved keeps the page open with its input.

export interface SkillDetailPageProps {
  mode: SkillMode;
  skill: SkillEntry | null;
  skills: SkillEntry[];
  onSave: (skill: SkillEntry, originalName: string | null) => Promise<void>;
  onDelete: (skill: SkillEntry) => Promise<void>;
  onBack: () => void;
}

export function SkillDetailPage({ mode, skill, skills, onSave, onDelete, onBack }: SkillDetailPageProps) {
  const shown = skill ? (mode === 'view' ? displayed(skill) : skill) : null;
  const [name, setName] = useState(shown?.name ?? '');
  const [description, setDescription] = useState(shown?.description ?? '');
  const [content, setContent] = useState(skill?.content ?? '');
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);
  const editorKey = `${mode}:${skill?.name ?? 'new'}`;

  useEffect(() => {
    if (mode === 'create') nameRef.current?.focus();
  }, [mode]);

  const save = async (): Promise<boolean> => {
    const built = buildSkill(mode, { name, description, content }, skills, skill);
    if (built.kind === 'nothing') return true;
    if (built.kind === 'error') {
      setError(built.message);
      return false;
    }
    setSaving(true);
    try {
      await onSave(built.skill, mode === 'edit' && skill ? skill.name : null);
      return true;
    } catch (failure) {
      setError(saveFailureMessage(errorText(failure)));
      return false;
    } finally {
      setSaving(false);
    }
  };

  const back = async () => {
    if (mode === 'view' || (await save())) onBack();
  };

  const pressDelete = async () => {
    if (mode === 'create') {
      onBack();
      return;
    }
    if (!skill) return;
    if (!confirming) {
      setConfirming(true);
      return;
    }
    setDeleting(true);
    try {
      await onDelete(skill);
      onBack();
    } catch (failure) {
      console.error('[SkillDetailPage] delete failed:', failure);
      setDeleting(false);
      setConfirming(false);
    }
  };

  const deleteLabel = deleting
    ? t('skill.deleting')
    : mode === 'create'
      ? t('skill.discardAdd')
      : confirming
        ? t('skill.confirmDelete')
        : t('skill.delete');

  return (
    <div className="skill-detail">
      <header className="knowledge-detail-bar">
        <LibraryBackButton onClick={() => void back()} />
        <input
          {...PLAIN_INPUT}
          {...NO_PASSWORD_MANAGER}
          ref={nameRef}
          className={error ? 'knowledge-title-input invalid' : 'knowledge-title-input'}
          placeholder={t('skill.namePlaceholder')}
          aria-label={t('skill.namePlaceholder')}
          readOnly={mode === 'view'}
          size={titleInputSize(name, 6)}
          value={name}
          onChange={(event) => {
            setName(event.target.value);
            setError(null);
          }}
        />
        {mode !== 'view' && (
          <div className="knowledge-detail-actions">
            <button
              type="button"
              className={confirming ? 'knowledge-delete confirming' : 'knowledge-delete'}
              disabled={saving || deleting}
              onClick={() => void pressDelete()}
            >
              {deleteLabel}
            </button>
          </div>
        )}
      </header>
      <div className="knowledge-detail-body">
        {error && (
          <p className="knowledge-name-error" role="alert">
            {error}
          </p>
        )}
        <GrowingTextArea
          value={description}
          placeholder={t('skill.descriptionPlaceholder')}
          readOnly={mode === 'view'}
          onChange={setDescription}
        />
        {mode === 'view' ? (
          <p className="skill-builtin-note">
            <span aria-hidden="true">ⓘ</span> {t('skill.builtinNote')}
          </p>
        ) : (
          <MarkdownEditor
            editorKey={editorKey}
            initialValue={skill?.content ?? ''}
            placeholder={t('skill.contentPlaceholder')}
            ariaLabel={t('skill.contentPlaceholder')}
            onChange={setContent}
          />
        )}
      </div>
    </div>
  );
}
