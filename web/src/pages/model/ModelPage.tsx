import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { t } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { SaveStatusBanner } from '../common/SaveStatusBanner';
import { useConfigEditor } from '../common/use-autosave';
import { useOutsidePress } from '../common/use-outside-press';
import type { ModelPageProps } from '../page-props';
import { DefaultModels, type MenuId } from './DefaultModels';
import { ProviderDialog, type DialogTarget } from './dialog/ProviderDialog';
import { useLocalModel } from './local-model';
import { AsrProvidersSection, LlmProvidersSection } from './ProviderSections';
import { ACCOUNT_PROVIDER, accountBindingBroken, asrOf, selectAsr } from './providers/asr-table';
import { setCodexAdvanced, type CodexModelProfile } from './providers/codex-profiles';
import { customLlm, llmProvider } from './providers/llm-table';
import { isSignedIn } from './providers/signed-in';
import { GuideBanner } from './GuideBanner';
import './model.css';

// The model page: the three default models, the speech and language-model
// services, and the settings dialog of one service.
export function ModelPage({ config, setConfig, onSave, onNavigateToLogin }: ModelPageProps) {
  const editor = useConfigEditor(config, setConfig, onSave);
  const local = useLocalModel();
  const [available, setAvailable] = useState<string[]>([]);
  const [openMenu, setOpenMenu] = useState<MenuId | null>(null);
  const [dialog, setDialog] = useState<DialogTarget | null>(null);
  const [transientNotice, setTransientNotice] = useState<string | null>(null);
  const menus = useRef<HTMLDivElement>(null);
  const closeMenus = useCallback(() => setOpenMenu(null), []);
  useOutsidePress(menus, openMenu !== null, closeMenus);

  const userId = config.auth?.user?.id ?? null;
  useEffect(() => {
    invoke('get_available_ai_providers')
      .then(setAvailable)
      .catch((error: unknown) => {
        console.error('[ModelPage] Failed to load AI providers:', error);
        setAvailable([]);
      });
  }, [userId]);

  const broken = accountBindingBroken(config);
  useEffect(() => {
    if (!broken) setTransientNotice(null);
  }, [config, broken]);
  const notice = isSignedIn(config) && broken ? t('model.memberAsrFastRequiresMemberAsrNotice') : transientNotice;

  // A speech provider chosen from the menu: saved at once, then the local model is unloaded or warmed up.
  const chooseAsr = useCallback(
    async (provider: string, model?: string) => {
      setOpenMenu(null);
      const current = editor.latest();
      const previous = current.asr?.provider ?? '';
      if (provider !== ACCOUNT_PROVIDER && current.ai?.correction?.provider === ACCOUNT_PROVIDER && (current.ai.providers?.orvane_member?.model ?? 'orvane-flash') === 'orvane-flash') {
        setTransientNotice(t('model.memberAsrFastDisabledNotice'));
      }
      if (provider === ACCOUNT_PROVIDER) setTransientNotice(null);
      const next = selectAsr(current, provider, model);
      if (!(await editor.applyNow(next))) return;
      // An empty provider counts as the local model when leaving it, but was never warmed up.
      if ((previous === 'local' || previous === '') && provider !== 'local') {
        await invoke('unload_models').catch((error: unknown) => console.error('[ModelPage] Failed to unload models:', error));
      }
      if (provider === 'local' && previous !== 'local') {
        await invoke('warmup_model', { language: next.language ?? 'auto' }).catch((error: unknown) => console.error('[ModelPage] Failed to warmup model:', error));
      }
    },
    [editor],
  );

  // The local model became ready while no provider is stored: it becomes the speech model.
  const lastStatus = useRef(local.state.status);
  useEffect(() => {
    const was = lastStatus.current;
    lastStatus.current = local.state.status;
    if (local.state.status === 'ready' && was !== 'ready' && !editor.latest().asr?.provider) void chooseAsr('local');
  }, [local.state.status, editor, chooseAsr]);

  const chooseFast = (provider: string, model?: string) => {
    setOpenMenu(null);
    const current = editor.latest();
    if (provider === ACCOUNT_PROVIDER && model === 'orvane-flash') {
      const trial: AppConfig = { ...current, ai: { ...current.ai, correction: { ...current.ai?.correction, provider }, providers: { ...current.ai?.providers, orvane_member: { ...current.ai?.providers?.orvane_member, model } } } };
      if (accountBindingBroken(trial)) {
        setTransientNotice(t('model.memberAsrFastRequiresMemberAsrNotice'));
        return;
      }
    } else {
      setTransientNotice(null);
    }
    const ai = current.ai ?? {};
    const providers = { ...ai.providers };
    if (provider !== 'none' && model !== undefined) {
      const custom = customLlm(current, provider);
      if (custom) providers.custom_providers = providers.custom_providers?.map((entry) => (entry.id === provider ? { ...entry, model } : entry));
      else (providers as Record<string, unknown>)[provider] = { ...(providers as Record<string, object | undefined>)[provider], model };
    }
    editor.applyLater({ ...current, ai: { ...ai, correction: { ...ai.correction, provider }, providers } });
  };

  const chooseAdvanced = (provider: string, model?: string, profile?: CodexModelProfile) => {
    setOpenMenu(null);
    const current = editor.latest();
    if (profile) return editor.applyLater(setCodexAdvanced(current, provider, profile));
    const rest = { ...current.ai?.input_assistant };
    delete rest.reasoning_effort;
    delete rest.service_tier;
    const inputAssistant = provider === 'none' ? { ...rest, provider, model: undefined } : { ...rest, provider, model };
    editor.applyLater({ ...current, ai: { ...current.ai, input_assistant: JSON.parse(JSON.stringify(inputAssistant)) as typeof inputAssistant } });
  };

  const manage = (section: string) => document.getElementById(section)?.scrollIntoView({ behavior: 'smooth', block: 'start' });

  const addAsrProvider = () => {
    const current = editor.latest();
    const id = `custom_asr_provider_${Date.now()}`;
    const asr = asrOf(current);
    editor.apply({ ...current, asr: { ...asr, custom_providers: [...(asr.custom_providers ?? []), { id, name: t('model.customAsrProvider'), endpoint: '', api_key: '', models: [] }] } });
    setDialog({ id, kind: 'asr' });
  };
  const addLlmProvider = () => {
    const current = editor.latest();
    const id = `custom_provider_${Date.now()}`;
    const providers = current.ai?.providers ?? {};
    editor.apply({ ...current, ai: { ...current.ai, providers: { ...providers, custom_providers: [...(providers.custom_providers ?? []), { id, name: t('model.customProvider'), endpoint: '', api_key: '', models: [] }] } } });
    setDialog({ id, kind: 'llm' });
  };

  const signIn = () => {
    setDialog(null);
    onNavigateToLogin();
  };

  return (
    <div className="model-page">
      <SaveStatusBanner status={editor.status} />
      <GuideBanner />
      <div ref={menus}>
        <DefaultModels config={config} local={local.state} available={available} openMenu={openMenu} setOpenMenu={setOpenMenu}
          notice={notice} onChooseAsr={(provider, model) => void chooseAsr(provider, model)} onOpenDialog={(id, kind) => {
            setOpenMenu(null);
            setDialog({ id, kind });
          }} onChooseFast={chooseFast} onChooseAdvanced={chooseAdvanced} onSignIn={signIn} onManage={manage} />
      </div>
      <AsrProvidersSection config={config} local={local.state} onOpen={(id) => setDialog({ id, kind: 'asr' })} onAdd={addAsrProvider} />
      <LlmProvidersSection config={config} available={available} onOpen={(id) => setDialog({ id, kind: 'llm' })} onAdd={addLlmProvider} />
      {dialog && (llmProvider(dialog.id) || dialog.kind === 'asr' || customLlm(config, dialog.id)) && (
        <ProviderDialog target={dialog} editor={editor} local={local} setNotice={setTransientNotice} onSignIn={signIn}
          onSelectAsr={(provider) => void chooseAsr(provider)} onClose={() => setDialog(null)} />
      )}
    </div>
  );
}
