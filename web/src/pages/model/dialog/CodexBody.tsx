import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke, listen, type UnlistenFn } from '../../../bridge/bridge';
import type { CodexAccountStatus, CodexLoginStart } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { SearchableSelect } from '../../common/SearchableSelect';
import {
  DEFAULT_CODEX_PROXY, DEFAULT_EFFORT, REASONING_EFFORTS, codexAuthMode, codexFallbackModel, codexProfiles, codexProxyMode, codexServiceTier, findProfile,
  setCodexAdvanced, type CodexModelProfile, type CodexProxyMode,
} from '../providers/codex-profiles';
import { TestButton, useConnectionTest } from './ConnectionTest';
import { commandLabel, runtimeMessage } from './codex-runtime';
import { CurrentBadge, ModelCard, openLink } from './ModelCards';
import type { DialogContext } from './ProviderDialog';
import { TextInput } from './SubDialogs';

const textOf = (error: unknown, fallback: string) => (typeof error === 'string' || error instanceof Error ? errorText(error) || fallback : fallback);

function RuntimeBlock({ ctx, profiles }: { ctx: DialogContext; profiles: CodexModelProfile[] }) {
  const runtime = ctx.codexRuntime;
  const { form } = ctx;
  const test = useConnectionTest(async (id) => {
    const chosen = profiles.find((entry) => entry.id === id) ?? findProfile(profiles, id);
    if (!chosen?.model) throw t('providerDialog.noModelToTest');
    await ctx.saveFormNow();
    return invoke('test_local_codex_model', {
      model: chosen.model,
      reasoningEffort: chosen.reasoningEffort || form.codex_reasoning_effort || DEFAULT_EFFORT,
      serviceTier: codexServiceTier(chosen.model) ?? null,
      authMode: 'system',
    });
  });
  const recheck = async () => {
    await ctx.saveFormNow();
    await runtime.probe();
  };
  const label = {
    checking: t('settings.modelService.localCodexRuntimeChecking'),
    available: t('settings.modelService.localCodexRuntimeAvailable'),
    unavailable: t('settings.modelService.localCodexRuntimeUnavailable'),
    unknown: t('settings.modelService.localCodexRuntimeUnchecked'),
  }[runtime.shown];
  const icon = { checking: '◌', available: '●', unavailable: '✕', unknown: '○' }[runtime.shown];
  const command = runtime.status?.command;
  return (
    <>
      <div className="field-label">{t('settings.modelService.localCodexConnectionStatus')}</div>
      <div className="key-row">
        <div className="codex-status-box">
          <span aria-hidden="true">⌨</span>
          <span className="codex-command" title={command ?? undefined}>{commandLabel(command)}</span>
          {runtime.status?.version && <span className="codex-version">{runtime.status.version}</span>}
          <button type="button" className={`codex-pill ${runtime.shown}`} title={t('settings.modelService.localCodexRecheck')}
            disabled={runtime.checking} onClick={() => void recheck()}>
            <span aria-hidden="true">{icon}</span> {label}{!runtime.checking && <span aria-hidden="true"> ↻</span>}
          </button>
        </div>
        <TestButton state={test.state} disabled={runtime.shown !== 'available'} onClick={() => test.start(profiles)} />
      </div>
      {runtime.status && (
        <p className={runtime.status.available ? 'test-success codex-status-message' : 'modal-error codex-status-message'}>
          {runtime.status.available ? runtime.status.message : runtimeMessage(runtime.status)}
        </p>
      )}
      <p className="setting-row-hint">{t('settings.modelService.localCodexHelp')}</p>
      {test.state === 'error' && <p className="modal-error">{test.message}</p>}
      {test.state === 'success' && <p className="test-success">✦ {t('settings.modelService.testVerifiedWithModel', { model: test.verified })}</p>}
      {test.dialog}
    </>
  );
}

function NetworkBlock({ ctx }: { ctx: DialogContext }) {
  const mode = codexProxyMode(ctx.form.codex_proxy_mode);
  const modes: [CodexProxyMode, string][] = [
    ['auto', t('settings.modelService.localCodexProxyAuto')],
    ['manual', t('settings.modelService.localCodexProxyManual')],
    ['disabled', t('settings.modelService.localCodexProxyDisabled')],
  ];
  return (
    <div className="codex-panel">
      <div className="codex-panel-head">
        <strong>{t('settings.modelService.localCodexNetwork')}</strong>
        <span className="setting-row-hint">{t('settings.modelService.localCodexNetworkOnly')}</span>
      </div>
      <div className="codex-proxy-modes" role="radiogroup" aria-label={t('settings.modelService.localCodexNetwork')}>
        {modes.map(([value, text]) => (
          <button key={value} type="button" role="radio" aria-checked={mode === value} className={mode === value ? 'button-secondary active' : 'button-secondary'}
            onClick={() => ctx.setField('codex_proxy_mode', value)}>
            {text}
          </button>
        ))}
      </div>
      {mode === 'manual' && (
        <TextInput value={ctx.form.codex_proxy_url} label={t('settings.modelService.localCodexProxyManual')} placeholder={DEFAULT_CODEX_PROXY}
          onChange={(value) => ctx.setField('codex_proxy_url', value)} />
      )}
      <p className="setting-row-hint">{t('settings.modelService.localCodexNetworkHelp', { url: DEFAULT_CODEX_PROXY })}</p>
    </div>
  );
}

type AccountState = 'idle' | 'checking' | 'logging_in' | 'logging_out';

// The managed Codex home's account: read on open, signed in with a device code, signed out.
function AccountBlock({ ctx }: { ctx: DialogContext }) {
  const authMode = codexAuthMode(ctx.id) ?? 'managed';
  const [state, setState] = useState<AccountState>('idle');
  const [account, setAccount] = useState<CodexAccountStatus | null>(null);
  const [signIn, setSignIn] = useState<CodexLoginStart | null>(null);
  const [error, setError] = useState('');
  const open = useRef(true);
  useEffect(() => () => {
    open.current = false;
  }, []);

  const read = useCallback(async () => {
    setState('checking');
    try {
      const result = await invoke('get_local_codex_account', { authMode });
      if (open.current) setAccount(result);
    } catch (failure) {
      if (!open.current) return;
      setAccount(null);
      setError(textOf(failure, t('settings.modelService.localCodexAccountReadFailed')));
    }
    if (open.current) setState('idle');
  }, [authMode]);
  useEffect(() => {
    void read();
  }, [read]);

  const authorize = async () => {
    setState('logging_in');
    setError('');
    setSignIn(null);
    let unlisten: UnlistenFn | undefined;
    try {
      await ctx.saveFormNow();
      unlisten = await listen('local-codex-login-started', ({ payload }) => {
        if (!open.current) return;
        setSignIn(payload);
        const url = payload.verification_url || payload.auth_url;
        if (url) void openLink(url);
      });
      const result = await invoke('start_local_codex_login', { authMode });
      if (!open.current) return;
      if (!result.success) {
        setError(result.error || t('settings.modelService.localCodexAuthorizeIncomplete'));
      } else {
        setSignIn(null);
        if (result.account) setAccount(result.account);
        else await read();
      }
    } catch (failure) {
      if (open.current) setError(textOf(failure, t('settings.modelService.localCodexAuthorizeFailed')));
    } finally {
      unlisten?.();
      if (open.current) setState('idle');
    }
  };
  const signOut = async () => {
    setState('logging_out');
    setError('');
    try {
      await ctx.saveFormNow();
      const result = await invoke('logout_local_codex', { authMode });
      if (!open.current) return;
      setAccount(result);
      setSignIn(null);
    } catch (failure) {
      if (open.current) setError(textOf(failure, t('settings.modelService.localCodexLogoutFailed')));
    }
    if (open.current) setState('idle');
  };
  const refresh = async () => {
    await ctx.saveFormNow();
    await read();
  };

  const pill = state === 'checking' ? t('settings.modelService.localCodexAccountChecking')
    : account?.signed_in ? t('settings.modelService.localCodexSignedIn')
      : account ? t('settings.modelService.localCodexSignedOut') : t('settings.modelService.localCodexRuntimeUnchecked');
  const line = account?.email ? `${account.email}${account.plan_type ? ` · ${account.plan_type}` : ''}` : account?.message || t('settings.modelService.localCodexAccountHint');
  const busy = state !== 'idle';
  return (
    <>
      <div className="codex-panel codex-account">
        <div className="codex-panel-head">
          <strong>{t('settings.modelService.localCodexAccount')}</strong>
          <span className={account?.signed_in ? 'codex-pill available' : 'codex-pill'}>{pill}</span>
        </div>
        <p className="codex-account-line">{line}</p>
        {signIn?.user_code && (
          <p className="codex-user-code">{t('settings.modelService.localCodexUserCode')} <strong>{signIn.user_code}</strong></p>
        )}
        <div className="codex-account-actions">
          <button type="button" className="button-secondary" disabled={busy} onClick={() => void refresh()}>{t('settings.modelService.localCodexRefresh')}</button>
          {account?.signed_in ? (
            <button type="button" className="button-secondary" disabled={busy} onClick={() => void signOut()}>{t('settings.modelService.localCodexLogout')}</button>
          ) : (
            <button type="button" className="button-primary" disabled={busy} onClick={() => void authorize()}>
              {state === 'logging_in' ? <><span className="spinner" aria-hidden="true" />{t('settings.modelService.localCodexAuthorizeWaiting')}</> : t('settings.modelService.localCodexAuthorize')}
            </button>
          )}
        </div>
      </div>
      {error && <p className="modal-error">{error}</p>}
    </>
  );
}

// The body of the two Codex providers: runtime status (local only), network,
// account (managed only), reasoning effort and the model profiles.
export function CodexBody({ ctx }: { ctx: DialogContext }) {
  const { id, config, form } = ctx;
  const effort = form.codex_reasoning_effort || DEFAULT_EFFORT;
  const profiles = codexProfiles(config, id, effort, ctx.userModels);
  const assistant = config.ai?.input_assistant;
  const held = (entry: CodexModelProfile) => assistant?.provider === id && findProfile([entry], assistant.model) !== undefined;
  const setAdvanced = (entry: CodexModelProfile) => {
    ctx.cancelAutosave();
    void ctx.editor.applyNow(setCodexAdvanced(ctx.editor.latest(), id, entry, ctx.userModels));
  };
  return (
    <div className="dialog-form">
      {id === 'local_codex' && <RuntimeBlock ctx={ctx} profiles={profiles} />}
      <NetworkBlock ctx={ctx} />
      {id === 'codex_oauth' && <AccountBlock key={id} ctx={ctx} />}
      <div className="field-label">{t('settings.modelService.localCodexReasoningEffort')}</div>
      <SearchableSelect value={effort} searchable={false} ariaLabel={t('settings.modelService.localCodexReasoningEffort')}
        options={REASONING_EFFORTS.map((value) => ({ value, label: value }))} onChange={(value) => ctx.setField('codex_reasoning_effort', value)} />
      <div className="field-label model-heading">
        {t('providerDialog.models')}
        <button type="button" className="button-secondary" onClick={ctx.openAddModel}>+ {t('providerDialog.addModel')}</button>
      </div>
      <div className="model-cards">
        {profiles.map((entry) => (
          <ModelCard key={entry.id} model={{ id: entry.model, name: entry.name, custom: entry.isCustom, legacy: entry.isLegacy }} highlighted={held(entry)}
            onDelete={entry.isCustom ? () => ctx.removeUserModel(entry.model, codexFallbackModel(config, id, ctx.userModels.filter((name) => name !== entry.model))) : undefined}>
            {held(entry) ? <CurrentBadge label={t('model.advModel')} /> : (
              <button type="button" className="button-secondary" onClick={() => setAdvanced(entry)}>{t('providerDialog.setAdvanced')}</button>
            )}
          </ModelCard>
        ))}
      </div>
    </div>
  );
}
