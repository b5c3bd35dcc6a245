import { useMemo } from 'react';
import { t } from '../../i18n/translate';
import { groupDictionary, parseDictionary, type DictionaryItem } from './dictionary-text';
import { EntryPreview } from './DictionaryDialogs';
import { LlmWarningCard } from './shared/LlmWarningCard';
import type { DictionaryDocument } from './use-dictionary';

// The dictionary view: the entries as a timeline of date groups, newest first.

export function DictionaryView({
  document,
  modelReady,
  onNavigateToModel,
  onEdit,
  onDelete,
}: {
  document: DictionaryDocument | null;
  modelReady: boolean;
  onNavigateToModel: () => void;
  onEdit: (item: DictionaryItem) => void;
  onDelete: (item: DictionaryItem) => void;
}) {
  const groups = useMemo(
    () =>
      groupDictionary(parseDictionary(document?.content ?? ''), new Date(), {
        today: t('memory.history.today'),
        yesterday: t('memory.history.yesterday'),
        undated: t('memory.history.undated'),
      }),
    [document],
  );
  return (
    <div className="memory-dictionary-view">
      {!modelReady && (
        <LlmWarningCard title={t('memory.center.fastModelMissing')} subtitle={t('memory.center.dictionaryInactive')} onAction={onNavigateToModel} />
      )}
      {groups.length === 0 ? (
        <p className="memory-empty">{t('memory.center.noDictionary')}</p>
      ) : (
        groups.map((group) => (
          <section key={group.key} className="dictionary-group">
            <h3 className="dictionary-group-label">{group.label}</h3>
            <div className="dictionary-grid">
              {group.items.map((item) => (
                <div key={item.key} className="dictionary-card" data-entry-key={item.key}>
                  <button type="button" className="dictionary-card-main" onClick={() => onEdit(item)}>
                    <EntryPreview item={item} />
                    <svg className="dictionary-pencil" width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
                      <path d="M2 10l1-3 5-5 2 2-5 5z" fill="none" stroke="currentColor" />
                    </svg>
                  </button>
                  <button
                    type="button"
                    className="dictionary-card-delete"
                    aria-label={t('memory.dictionaryModal.deleteTermAria')}
                    title={t('memory.dictionaryModal.deleteTermAria')}
                    onClick={() => onDelete(item)}
                  >
                    ×
                  </button>
                </div>
              ))}
            </div>
          </section>
        ))
      )}
    </div>
  );
}
