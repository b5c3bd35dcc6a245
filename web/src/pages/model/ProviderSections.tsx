import { t } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { localStateText, type LocalModelState } from './local-model';
import { ACCOUNT_PROVIDER, ASR_CARD_ORDER, asrOf, asrProvider, isAsrConfigured, isAsrEnabled } from './providers/asr-table';
import { LLM_PROVIDERS, isListed, isLlmConfigured, isLlmEnabledOnPage } from './providers/llm-table';

export function avatarLetter(name: string | null | undefined): string {
  return name?.trim() ? name.trim().charAt(0).toUpperCase() : '·';
}

function ProviderCard({
  name,
  letter,
  badges,
  configured,
  bottom,
  monochrome,
  onOpen,
}: {
  name: string;
  letter: string;
  badges: string[];
  configured: boolean;
  bottom: React.ReactNode;
  monochrome?: boolean;
  onOpen: () => void;
}) {
  return (
    <button type="button" className="provider-card" onClick={onOpen} aria-label={name}>
      <div className="provider-card-head">
        <span className={monochrome ? 'provider-logo monochrome' : 'provider-logo'} aria-hidden="true">{letter}</span>
        <span className="provider-card-name">{name}</span>
        {badges.map((badge) => <span key={badge} className="badge">{badge}</span>)}
        <span className={configured ? 'status-dot on' : 'status-dot'} title={configured ? t('model.configured') : t('model.notConfigured')} />
      </div>
      <div className="provider-card-bottom">{bottom}</div>
    </button>
  );
}

const clickToConfig = () => <span>{t('model.clickToConfig')} →</span>;

export function AsrProvidersSection({
  config,
  local,
  onOpen,
  onAdd,
}: {
  config: AppConfig;
  local: LocalModelState;
  onOpen: (id: string) => void;
  onAdd: () => void;
}) {
  const localBottom = () => {
    if (local.status === 'downloading' || local.status === 'paused') {
      return (
        <span className="card-progress">
          <span className={local.status === 'paused' ? 'progress-bar paused' : 'progress-bar'}>
            <span className="progress-fill" style={{ width: `${local.pct}%` }} />
          </span>
          {Math.round(local.pct)}%
        </span>
      );
    }
    return local.status === 'ready' ? clickToConfig() : <span>{t('model.clickToDownloadLocal')}</span>;
  };
  return (
    <section id="asr-providers-section" className="provider-section">
      <header className="model-section-header">
        <h2>{t('model.asrProviders')}</h2>
        <button type="button" className="button-secondary" onClick={onAdd}>+ {t('model.addProvider')}</button>
      </header>
      <div className="provider-grid">
        {ASR_CARD_ORDER.map((id) => {
          const provider = asrProvider(id);
          if (!provider) return null;
          const badges = id === ACCOUNT_PROVIDER ? [t('model.recommended')] : id === 'local' ? [t('model.badgeLocal')] : [];
          if (id === 'local' && local.status !== 'ready') badges.push(localStateText(local));
          const configured = isAsrEnabled(config, id) && isAsrConfigured(config, id, local.status === 'ready');
          return (
            <ProviderCard key={id} name={provider.name} letter={avatarLetter(provider.name)} badges={badges} configured={configured}
              monochrome={id === 'openai_realtime'} bottom={id === 'local' ? localBottom() : clickToConfig()} onOpen={() => onOpen(id)} />
          );
        })}
        {(asrOf(config).custom_providers ?? []).map((custom) => (
          <ProviderCard key={custom.id} name={custom.name || t('model.customAsrProvider')} letter={avatarLetter(custom.name)} badges={[]}
            configured={isAsrEnabled(config, custom.id) && isAsrConfigured(config, custom.id)} bottom={clickToConfig()} onOpen={() => onOpen(custom.id)} />
        ))}
      </div>
    </section>
  );
}

export function LlmProvidersSection({
  config,
  available,
  onOpen,
  onAdd,
}: {
  config: AppConfig;
  available: string[];
  onOpen: (id: string) => void;
  onAdd: () => void;
}) {
  return (
    <section id="llm-providers-section" className="provider-section">
      <header className="model-section-header">
        <h2>{t('model.llmProviders')}</h2>
        <button type="button" className="button-secondary" onClick={onAdd}>+ {t('model.addProvider')}</button>
      </header>
      <div className="provider-grid">
        {LLM_PROVIDERS.filter((provider) => provider.id === ACCOUNT_PROVIDER || isListed(provider.id, available)).map((provider) => (
          <ProviderCard key={provider.id} name={provider.name} letter={avatarLetter(provider.name)} monochrome={provider.monochrome}
            badges={provider.id === ACCOUNT_PROVIDER ? [t('model.recommended')] : []}
            configured={isLlmEnabledOnPage(config, provider.id) && isLlmConfigured(config, provider.id)} bottom={clickToConfig()}
            onOpen={() => onOpen(provider.id)} />
        ))}
        {(config.ai?.providers?.custom_providers ?? []).map((custom) => (
          <ProviderCard key={custom.id} name={custom.name || t('model.customProvider')} letter={avatarLetter(custom.name)} badges={[]}
            configured={isLlmEnabledOnPage(config, custom.id) && isLlmConfigured(config, custom.id)} bottom={clickToConfig()}
            onOpen={() => onOpen(custom.id)} />
        ))}
      </div>
    </section>
  );
}
