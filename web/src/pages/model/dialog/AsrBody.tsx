import { t, type TranslationKey } from '../../../i18n/translate';
import type { DialogContext } from './ProviderDialog';
import { CurrentBadge, KeyLink, ModelCard, openLink, type ModelCardEntry } from './ModelCards';
import { SecretInput, TextInput } from './SubDialogs';
import { SpeedTest } from './SpeedTest';
import { setDefaultAsr } from './asr-form';
import { joinEndpoint } from '../providers/join-endpoint';
import { ACCOUNT_PROVIDER, asrOf, asrProvider, currentAsrModel, customAsr, MIMO_ENDPOINTS, volcengineMode, type VolcengineMode } from '../providers/asr-table';
import { isSignedIn } from '../providers/signed-in';

const VOLC_MODES: { value: VolcengineMode; label: TranslationKey }[] = [
  { value: 'api_key', label: 'providerDialog.volcNew' },
  { value: 'legacy', label: 'providerDialog.volcLegacy' },
  { value: 'agent_plan', label: 'providerDialog.volcAgentPlan' },
];

const KEY_PLACEHOLDERS: Record<string, TranslationKey> = {
  soniox: 'settings.modelService.sonioxApiKeyPlaceholder',
  elevenlabs: 'settings.modelService.elevenlabsApiKeyPlaceholder',
  openai_realtime: 'settings.modelService.openaiApiKeyPlaceholder',
  stepfun: 'settings.modelService.stepfunApiKeyPlaceholder',
};

// The custom speech providers speak the OpenAI-compatible audio road: chat completions with the audio inline.
const CUSTOM_ASR_PATH = '/chat/completions';

// The speech bodies of the provider dialog (all but the local model's).
export function AsrBody({ ctx }: { ctx: DialogContext }) {
  const { id, config, form } = ctx;
  const provider = asrProvider(id);
  const custom = customAsr(config, id);
  const asr = asrOf(config);
  const signedIn = isSignedIn(config);

  const hasCredentials = (): boolean => {
    if (custom) return Boolean(form.api_key.trim()) && Boolean(form.endpoint.trim());
    if (id === 'volcengine') {
      const mode = volcengineMode(form.auth_mode);
      if (mode === 'api_key') return Boolean(form.api_key.trim());
      if (mode === 'agent_plan') return Boolean(form.agent_plan_api_key.trim());
      return Boolean(form.app_id.trim()) && Boolean(form.access_token.trim());
    }
    if (id === 'mimo') return Boolean((form.access_method === 'token_plan' ? form.token_plan_api_key : form.api_key).trim());
    return Boolean(form.api_key.trim());
  };

  const isCurrent = (model: string) => {
    if (asr.provider !== id) return false;
    if (id === ACCOUNT_PROVIDER) return currentAsrModel(config, id) === model;
    return (form.model || currentAsrModel(config, id)) === model;
  };
  const setDefault = (model: string) => {
    ctx.cancelAutosave();
    if (id !== ACCOUNT_PROVIDER && config.ai?.correction?.provider === ACCOUNT_PROVIDER && (config.ai.providers?.orvane_member?.model ?? 'orvane-flash') === 'orvane-flash') {
      ctx.setNotice(t('model.memberAsrFastDisabledNotice'));
    }
    void ctx.editor.applyNow(setDefaultAsr(ctx.editor.latest(), id, form, ctx.userModels, model));
  };

  const models: ModelCardEntry[] = custom
    ? [...ctx.userModels, ...(form.model && !ctx.userModels.includes(form.model) ? [form.model] : [])].map((model) => ({ id: model, name: model, custom: true }))
    : (provider?.presets ?? []);
  const testModels = custom || id === ACCOUNT_PROVIDER ? models : [...models, ...(form.model && !models.some((model) => model.id === form.model) ? [{ id: form.model, name: form.model }] : [])];
  const footer = provider?.domain
    ? t('settings.modelService.providedByProvider', { provider: `${provider.name} (${provider.domain})` })
    : t('settings.modelService.providedBy', { provider: custom ? (custom.name || t('model.customAsrProvider')) : (provider?.name ?? id) });

  const secret = (field: 'api_key' | 'agent_plan_api_key' | 'access_token' | 'token_plan_api_key', label: string, placeholder: string) => (
    <SecretInput value={form[field]} label={label} placeholder={placeholder} shown={ctx.showSecrets} onToggle={ctx.toggleSecrets}
      onChange={(value) => ctx.setField(field, value)} />
  );
  const cards = (
    <div className="model-cards">
      {models.map((model) => (
        <ModelCard key={model.id} model={model} highlighted={isCurrent(model.id)}
          onDelete={custom ? () => ctx.removeUserModel(model.id, ctx.userModels.find((entry) => entry !== model.id) ?? '') : undefined}>
          {isCurrent(model.id) ? (
            <CurrentBadge label={t('providerDialog.currentlyUsed')} />
          ) : id === ACCOUNT_PROVIDER && !signedIn ? (
            <button type="button" className="button-secondary" onClick={ctx.onSignIn}>{t('providerDialog.signInToUse')}</button>
          ) : (
            <button type="button" className="button-secondary" disabled={id !== ACCOUNT_PROVIDER && !hasCredentials()} onClick={() => setDefault(model.id)}>
              {t('providerDialog.setDefault')}
            </button>
          )}
        </ModelCard>
      ))}
      {custom && models.length === 0 && <p className="setting-row-hint">{t('providerDialog.noModels')}</p>}
    </div>
  );
  const docsHint = provider?.docs && (
    <p className="setting-row-hint">
      {t('providerDialog.docsView')}{' '}
      <button type="button" className="link-button" onClick={() => void openLink(provider.docs ?? '')}>{provider.name}{t('providerDialog.docs')}</button>{' '}
      {t('providerDialog.docsMore')}
    </p>
  );

  return (
    <div className="dialog-form">
      {id === ACCOUNT_PROVIDER && (
        <div className="info-box">
          <span aria-hidden="true">⚡</span>
          {signedIn ? t('settings.modelService.memberActiveDesc') : (
            <button type="button" className="button-primary" onClick={ctx.onSignIn}>{t('providerDialog.signInToUse')}</button>
          )}
        </div>
      )}
      {id === 'volcengine' && (
        <>
          <div className="field-label">{t('settings.modelService.accessVersion')}</div>
          <div className="segmented" role="radiogroup" aria-label={t('settings.modelService.accessVersion')}>
            {VOLC_MODES.map((mode) => (
              <button key={mode.value} type="button" role="radio" aria-checked={volcengineMode(form.auth_mode) === mode.value}
                className={volcengineMode(form.auth_mode) === mode.value ? 'active' : ''} onClick={() => ctx.setField('auth_mode', mode.value)}>
                {t(mode.label)}
              </button>
            ))}
          </div>
          {volcengineMode(form.auth_mode) === 'api_key' && (
            <><div className="field-label">API Key <KeyLink url={provider?.keyPage} /></div>{secret('api_key', 'API Key', t('providerDialog.apiKeyPlaceholder'))}</>
          )}
          {volcengineMode(form.auth_mode) === 'agent_plan' && (
            <>
              <div className="field-label">Agent Plan API Key <KeyLink url="https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey" /></div>
              {secret('agent_plan_api_key', 'Agent Plan API Key', t('providerDialog.agentPlanKeyPlaceholder'))}
              <p className="setting-row-hint">{t('providerDialog.volcAgentPlanHint')}</p>
            </>
          )}
          {volcengineMode(form.auth_mode) === 'legacy' && (
            <>
              <div className="field-label">App ID <KeyLink url="https://console.volcengine.com/speech/app" /></div>
              <TextInput value={form.app_id} label="App ID" placeholder={t('providerDialog.appIdPlaceholder')} onChange={(value) => ctx.setField('app_id', value)} />
              <div className="field-label">Access Token</div>
              {secret('access_token', 'Access Token', t('providerDialog.accessTokenPlaceholder'))}
            </>
          )}
        </>
      )}
      {id === 'mimo' && (
        <>
          <div className="field-label">{t('settings.modelService.accessVersion')}</div>
          <div className="access-cards" role="radiogroup">
            {(['api', 'token_plan'] as const).map((method) => (
              <button key={method} type="button" role="radio" aria-checked={form.access_method === method}
                className={form.access_method === method ? 'access-card active' : 'access-card'}
                onClick={() => ctx.setFields({ access_method: method, endpoint: MIMO_ENDPOINTS[method] })}>
                <strong>{method === 'api' ? 'API' : 'Token Plan'}</strong>
                <span>{t(method === 'api' ? 'providerDialog.mimoApiDesc' : 'providerDialog.mimoTokenPlanDesc')}</span>
              </button>
            ))}
          </div>
        </>
      )}
      {(provider?.fields === 'keyed' || provider?.fields === 'mimo' || provider?.fields === 'aliyun') && (
        <>
          <div className="field-label">{id === 'mimo' && form.access_method === 'token_plan' ? 'Token Plan API Key' : 'API Key'} <KeyLink url={provider.keyPage} /></div>
          {id === 'mimo'
            ? form.access_method === 'token_plan'
              ? secret('token_plan_api_key', 'Token Plan API Key', t('settings.modelService.mimoTokenPlanApiKeyPlaceholder'))
              : secret('api_key', 'API Key', t('settings.modelService.mimoApiKeyPlaceholder'))
            : secret('api_key', 'API Key', KEY_PLACEHOLDERS[id] ? t(KEY_PLACEHOLDERS[id]) : t('providerDialog.apiKeyPlaceholder'))}
        </>
      )}
      {custom && (
        <>
          <div className="field-label">Access Token / API Key</div>
          {secret('api_key', 'Access Token / API Key', t('providerDialog.customKeyPlaceholder'))}
          <div className="field-label">{t('settings.modelService.endpoint')}</div>
          <TextInput value={form.endpoint} label={t('settings.modelService.endpoint')} placeholder="https://api.example.com/v1" onChange={(value) => ctx.setField('endpoint', value)} />
          {form.endpoint.trim() && <p className="setting-row-hint endpoint-preview">{t('providerDialog.endpointPreview')}: {joinEndpoint(form.endpoint, CUSTOM_ASR_PATH)}</p>}
        </>
      )}
      <div className="field-label model-heading">
        {t('providerDialog.models')}
        {custom && <button type="button" className="button-secondary" onClick={ctx.openAddModel}>+ {t('providerDialog.addAsrModel')}</button>}
      </div>
      {docsHint}
      {cards}
      <SpeedTest providerId={id} models={testModels} currentModel={form.model || currentAsrModel(config, id)} disabled={id === ACCOUNT_PROVIDER && !signedIn}
        footer={footer} saveForm={ctx.saveFormNow} />
    </div>
  );
}
