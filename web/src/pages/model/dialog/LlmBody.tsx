import { useRef, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import type { AppConfig } from '../../../shell/config';
import { Switch } from '../../common/Switch';
import { ACCOUNT_PROVIDER, accountBindingBroken } from '../providers/asr-table';
import { joinEndpoint } from '../providers/join-endpoint';
import { ARK_METHODS, customLlm, isKeyOptional, llmProvider, providerEntry, type ArkMethod } from '../providers/llm-table';
import { isSignedIn } from '../providers/signed-in';
import { TestButton, useConnectionTest } from './ConnectionTest';
import { CurrentBadge, KeyLink, ModelCard } from './ModelCards';
import { OpenRouterRoute, useEndpointCache } from './OpenRouterRoute';
import type { DialogContext } from './ProviderDialog';
import { SecretInput, TextInput } from './SubDialogs';
import { connectionTestConfig, dialogModels, formKey, setAdvancedModel, setFastModel, storedRoute, withRoute, type RouteMode } from './llm-form';

function AccountBody({ ctx }: { ctx: DialogContext }) {
  const { config } = ctx;
  const signedIn = isSignedIn(config);
  const presets = llmProvider(ACCOUNT_PROVIDER)?.presets ?? [];
  const entryModel = config.ai?.providers?.orvane_member?.model;
  const assign = (model: string, slot: 'fast' | 'advanced') => {
    const current = ctx.editor.latest();
    if (slot === 'fast') {
      const next: AppConfig = {
        ...current,
        ai: { ...current.ai, correction: { ...current.ai?.correction, provider: ACCOUNT_PROVIDER }, providers: { ...current.ai?.providers, orvane_member: { ...current.ai?.providers?.orvane_member, model } } },
      };
      if (model === 'orvane-flash' && accountBindingBroken(next)) {
        ctx.setNotice(t('model.memberAsrFastRequiresMemberAsrNotice'));
        return;
      }
      void ctx.editor.applyNow(next);
    } else {
      void ctx.editor.applyNow({ ...current, ai: { ...current.ai, input_assistant: { ...current.ai?.input_assistant, provider: ACCOUNT_PROVIDER, model } } });
    }
  };
  return (
    <div className="dialog-form">
      <div className="info-box">
        <span aria-hidden="true">⚡</span>
        {signedIn ? t('settings.modelService.memberActiveDesc') : <button type="button" className="button-primary" onClick={ctx.onSignIn}>{t('providerDialog.signInToUse')}</button>}
      </div>
      <div className="field-label">{t('providerDialog.models')}</div>
      <div className="model-cards">
        {presets.map((preset) => {
          const fast = config.ai?.correction?.provider === ACCOUNT_PROVIDER && entryModel === preset.id;
          const advanced = config.ai?.input_assistant?.provider === ACCOUNT_PROVIDER && config.ai.input_assistant.model === preset.id;
          const slot = preset.slot === 'advanced' ? 'advanced' : 'fast';
          const current = slot === 'fast' ? fast : advanced;
          return (
            <ModelCard key={preset.id} model={preset} highlighted={fast || advanced}>
              {!signedIn ? (
                <button type="button" className="button-secondary" onClick={ctx.onSignIn}>{t('providerDialog.signInToUse')}</button>
              ) : current ? (
                <CurrentBadge label={t(slot === 'fast' ? 'model.fastModel' : 'model.advModel')} />
              ) : (
                <button type="button" className="button-secondary" onClick={() => assign(preset.id, slot)}>
                  {t(slot === 'fast' ? 'providerDialog.setFast' : 'providerDialog.setAdvanced')}
                </button>
              )}
            </ModelCard>
          );
        })}
      </div>
    </div>
  );
}

// The language-model bodies of the provider dialog.
export function LlmBody({ ctx }: { ctx: DialogContext }) {
  if (ctx.id === ACCOUNT_PROVIDER) return <AccountBody ctx={ctx} />;
  return <GenericBody ctx={ctx} />;
}

function GenericBody({ ctx }: { ctx: DialogContext }) {
  const { id, config, form } = ctx;
  const provider = llmProvider(id);
  const custom = customLlm(config, id);
  const keyInput = useRef<HTMLInputElement>(null);
  const cache = useEndpointCache();
  const [routeOverrides, setRouteOverrides] = useState<Record<string, { mode: RouteMode; tag: string }>>({});
  // One request with a trial configuration; nothing is saved.
  const test = useConnectionTest((model) =>
    invoke('test_ai_correction', { config: connectionTestConfig(ctx.editor.latest(), id, form, model), testText: t('settings.modelService.testText') }));
  const optional = isKeyOptional(id, config);
  const key = formKey(id, form);
  const keyMissing = !optional && !key.trim();
  const models = dialogModels(config, id, form, ctx.userModels);
  const ark = id === 'ark_coding';
  const method: ArkMethod = form.access_method === 'coding_plan' ? 'coding_plan' : 'agent_plan';

  const credentialCheck = (): boolean => {
    if (!keyMissing) return true;
    ctx.setCredentialMessage(t('providerDialog.fillKeyFirst'));
    requestAnimationFrame(() => keyInput.current?.focus());
    return false;
  };
  const assign = (model: string, slot: 'fast' | 'advanced') => {
    if (!credentialCheck()) return;
    ctx.cancelAutosave();
    const current = ctx.editor.latest();
    if (slot === 'fast') {
      ctx.setFields({ model }, false);
      void ctx.editor.applyNow(setFastModel(current, id, { ...form, model }, ctx.userModels, model));
    } else {
      void ctx.editor.applyNow(setAdvancedModel(current, id, form, ctx.userModels, model));
    }
  };
  const isFast = (model: string) => config.ai?.correction?.provider === id && (form.model || providerEntry(config, id)?.model || custom?.model) === model;
  const isAdvanced = (model: string) => config.ai?.input_assistant?.provider === id && config.ai.input_assistant.model === model;
  const routeOf = (model: string) => routeOverrides[model] ?? storedRoute(config, model);
  const storeRoute = (model: string, mode: RouteMode, tag: string) => {
    setRouteOverrides((previous) => ({ ...previous, [model]: { mode, tag } }));
    if (model === form.model) ctx.setFields({ openrouter_route_mode: mode, openrouter_provider_tag: tag }, false);
    const current = ctx.editor.latest();
    const stored = providerEntry(current, 'openrouter');
    const endpoint = form.endpoint.trim();
    const entry = JSON.parse(JSON.stringify({
      ...stored, api_key: form.api_key.trim() || undefined, endpoint: endpoint && endpoint !== provider?.endpoint ? endpoint : undefined,
      model: form.model.trim() || undefined, custom_models: ctx.userModels.length ? ctx.userModels : undefined,
      openrouter_routes: withRoute(stored?.openrouter_routes, model, mode, tag),
    })) as object;
    ctx.editor.applyLater({ ...current, ai: { ...current.ai, providers: { ...current.ai?.providers, openrouter: entry } } });
  };
  const chooseArk = (next: ArkMethod) => {
    ctx.setFields({ access_method: next, endpoint: ARK_METHODS[next].endpoint, api_key: next === 'agent_plan' ? form.agent_plan_api_key : form.coding_plan_api_key });
    test.reset();
  };
  const keyLabel = ark ? (method === 'agent_plan' ? 'Agent Plan API Key' : 'Coding Plan API Key') : 'Access Token / API Key';
  const fallbackModel = (removed: string) => provider?.presets[0]?.id ?? ctx.userModels.find((entry) => entry !== removed) ?? '';

  return (
    <div className="dialog-form">
      {ark && (
        <>
          <div className="field-label">{t('settings.modelService.accessVersion')}</div>
          <div className="access-cards" role="radiogroup">
            {(['agent_plan', 'coding_plan'] as const).map((entry) => (
              <button key={entry} type="button" role="radio" aria-checked={method === entry} className={method === entry ? 'access-card active' : 'access-card'} onClick={() => chooseArk(entry)}>
                <strong>{entry === 'agent_plan' ? 'Agent Plan' : 'Coding Plan'}</strong>
                <span>{t(entry === 'agent_plan' ? 'providerDialog.arkAgentDesc' : 'providerDialog.arkCodingDesc')}</span>
              </button>
            ))}
          </div>
        </>
      )}
      <div className="field-label">{keyLabel}{optional && t('providerDialog.optional')}</div>
      <div className="key-row">
        <SecretInput inputRef={keyInput} value={key} label={keyLabel} shown={ctx.showSecrets} onToggle={ctx.toggleSecrets}
          placeholder={ark ? t(method === 'agent_plan' ? 'providerDialog.agentPlanKeyPlaceholder' : 'providerDialog.codingPlanKeyPlaceholder') : t('providerDialog.apiKeyPlaceholder')}
          onChange={(value) => ark ? ctx.setFields({ api_key: value, [method === 'agent_plan' ? 'agent_plan_api_key' : 'coding_plan_api_key']: value }) : ctx.setField('api_key', value)} />
        <TestButton state={test.state} disabled={keyMissing} onClick={() => test.start(models)} />
      </div>
      <KeyLink url={ark ? ARK_METHODS[method].page : provider?.keyPage} />
      {test.state === 'error' && <p className="modal-error">{test.message}</p>}
      {ctx.credentialMessage && <p className="modal-error">{ctx.credentialMessage}</p>}
      {test.state === 'success' && <p className="test-success">✦ {t('settings.modelService.testVerifiedWithModel', { model: test.verified })}</p>}
      <div className="field-label">{custom ? 'API Base URL (Endpoint)' : `API ${t('settings.modelService.endpoint')} (Endpoint)`}</div>
      <TextInput value={form.endpoint} label="Endpoint" readOnly={ark} placeholder={custom ? t('settings.modelService.endpointBasePlaceholder') : provider?.endpoint ?? t('providerDialog.endpointPlaceholder')}
        onChange={(value) => ctx.setField('endpoint', value)} />
      {form.endpoint.trim() && (custom || provider?.path) && (
        <p className="setting-row-hint endpoint-preview">{t('providerDialog.endpointPreview')}: {joinEndpoint(form.endpoint, custom ? '/chat/completions' : provider?.path)}</p>
      )}
      {id === 'azure_openai' && (
        <>
          <div className="field-label">{t('providerDialog.apiVersion')}</div>
          <TextInput value={form.api_version} label={t('providerDialog.apiVersion')} placeholder="2024-12-01-preview" onChange={(value) => ctx.setField('api_version', value)} />
        </>
      )}
      {id === 'volcengine' && (
        <div className="setting-row">
          <div className="setting-row-text">
            <div className="setting-row-title">{t('providerDialog.volcLowLatency')}</div>
            <div className="setting-row-hint">{t('providerDialog.volcLowLatencyHint')}</div>
          </div>
          <Switch checked={form.service_tier === 'fast'} label={t('providerDialog.volcLowLatency')} onChange={(on) => ctx.setField('service_tier', on ? 'fast' : '')} />
        </div>
      )}
      <div className="field-label model-heading">
        {t('providerDialog.models')}
        <button type="button" className="button-secondary" onClick={ctx.openAddModel}>+ {t('providerDialog.addModel')}</button>
      </div>
      <div className="model-cards">
        {models.map((model) => (
          <ModelCard key={model.id} model={model} highlighted={isFast(model.id) || isAdvanced(model.id)}
            onDelete={ctx.userModels.includes(model.id) ? () => {
              setRouteOverrides((previous) => Object.fromEntries(Object.entries(previous).filter(([entry]) => entry !== model.id)));
              ctx.removeUserModel(model.id, fallbackModel(model.id));
            } : undefined}>
            {[['fast', isFast(model.id)], ['advanced', isAdvanced(model.id)]].map(([slot, held]) =>
              held ? <CurrentBadge key={String(slot)} label={t(slot === 'fast' ? 'model.fastModel' : 'model.advModel')} /> : (
                <button key={String(slot)} type="button" className={keyMissing ? 'button-secondary muted' : 'button-secondary'} aria-disabled={keyMissing}
                  title={keyMissing ? t('providerDialog.fillKeyFirst') : undefined} onClick={() => assign(model.id, slot === 'fast' ? 'fast' : 'advanced')}>
                  {t(slot === 'fast' ? 'providerDialog.setFast' : 'providerDialog.setAdvanced')}
                </button>
              ),
            )}
            {id === 'openrouter' && <OpenRouterRoute model={model.id} route={routeOf(model.id)} cache={cache} onStore={(mode, tag) => storeRoute(model.id, mode, tag)} />}
          </ModelCard>
        ))}
        {models.length === 0 && <p className="setting-row-hint">{t('providerDialog.noModels')}</p>}
      </div>
      {test.dialog}
    </div>
  );
}

