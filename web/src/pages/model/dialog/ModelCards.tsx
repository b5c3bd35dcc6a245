import { t } from '../../../i18n/translate';
import { Icon, ICON_PATHS } from '../../../shell/LineIcon';

export interface ModelCardEntry {
  id: string;
  name: string;
  recommended?: boolean;
  custom?: boolean;
  // A Codex profile kept from older settings.
  legacy?: boolean;
}

// A model card of a dialog body: its name and badges, a trash icon for a user-added model, and its actions.
export function ModelCard({ model, highlighted, onDelete, children }: { model: ModelCardEntry; highlighted: boolean; onDelete?: () => void; children: React.ReactNode }) {
  return (
    <div className={highlighted ? 'model-card highlighted' : 'model-card'} data-model={model.id}>
      <span className="model-card-icon" aria-hidden="true">◆</span>
      <span className="model-card-name">{model.name}</span>
      {model.recommended && <span className="badge">{t('model.recommended')}</span>}
      {model.custom && <span className="badge">{t('providerDialog.customBadge')}</span>}
      {model.legacy && <span className="badge">{t('settings.modelService.localCodexLegacySetting')}</span>}
      {onDelete && (
        <button type="button" className="icon-button" title={t('common.delete')} aria-label={`${t('common.delete')} ${model.name}`} onClick={onDelete}><Icon path={ICON_PATHS.trash} /></button>
      )}
      <span className="model-card-actions">{children}</span>
    </div>
  );
}

export function CurrentBadge({ label }: { label: string }) {
  return <span className="badge current">✓ {label}</span>;
}

export function KeyLink({ url }: { url: string | undefined }) {
  if (!url) return null;
  return (
    <button type="button" className="link-button"
      onClick={() => void openLink(url)}>
      {t('providerDialog.getKey')}
    </button>
  );
}

export async function openLink(url: string): Promise<void> {
  const { invoke } = await import('../../../bridge/bridge');
  await invoke('plugin:shell|open', { path: url }).catch((error: unknown) => console.error('[ProviderDialog] Failed to open link:', error));
}
