import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { Icon, ICON_PATHS } from '../../../shell/LineIcon';
import { useLayer } from '../../../shell/layers';
import type { AppConfig } from '../../../shell/config';
import type { ConfigEditor } from '../../common/use-autosave';
import { Switch } from '../../common/Switch';
import { localStateText, type LocalModelTracker } from '../local-model';
import { avatarLetter } from '../ProviderSections';
import { ACCOUNT_PROVIDER, asrOf, asrProvider, customAsr, isAsrEnabled } from '../providers/asr-table';
import { codexProfiles, fillCodexForm, isCodexProvider, saveCodexForm, userAddedCodexModels } from '../providers/codex-profiles';
import { customLlm, isLlmEnabledInDialog, llmProvider, providerEntry } from '../providers/llm-table';
import { isSignedIn } from '../providers/signed-in';
import { AsrBody } from './AsrBody';
import { CodexBody } from './CodexBody';
import { useCodexRuntime, type CodexRuntime } from './codex-runtime';
import { fillAsrForm, saveAsrForm, setAsrEnabled } from './asr-form';
import { EMPTY_FORM, unique, type ProviderForm } from './form';
import { fillLlmForm, saveLlmForm, setLlmEnabled } from './llm-form';
import { LlmBody } from './LlmBody';
import { LocalBody } from './LocalBody';
import { AddModelDialog } from './SubDialogs';

export interface DialogTarget {
  id: string;
  kind: 'asr' | 'llm';
}

const AUTOSAVE_MS = 500;

// What the bodies of the dialog work with.
export interface DialogContext {
  id: string;
  config: AppConfig;
  editor: ConfigEditor;
  form: ProviderForm;
  setField: (field: keyof ProviderForm, value: string) => void;
  setFields: (patch: Partial<ProviderForm>, saveLater?: boolean) => void;
  userModels: string[];
  removeUserModel: (model: string, fallback: string) => void;
  openAddModel: () => void;
  showSecrets: boolean;
  toggleSecrets: () => void;
  credentialMessage: string;
  setCredentialMessage: (text: string) => void;
  // Saves the form now (before a test) and resolves the configuration as saved.
  saveFormNow: () => Promise<AppConfig>;
  cancelAutosave: () => void;
  setNotice: (notice: string | null) => void;
  onSignIn: () => void;
  onSelectAsr: (provider: string) => void;
  local: LocalModelTracker;
  codexRuntime: CodexRuntime;
  close: () => void;
}

function storedUserModels(config: AppConfig, id: string, kind: 'asr' | 'llm'): string[] {
  if (kind === 'asr') return unique(customAsr(config, id)?.models ?? []);
  if (isCodexProvider(id)) return userAddedCodexModels(providerEntry(config, id));
  const custom = customLlm(config, id);
  if (custom) return unique(custom.models ?? []);
  return unique((config.ai?.providers as Record<string, { custom_models?: string[] | null } | null | undefined> | undefined)?.[id]?.custom_models ?? []);
}

// The settings dialog of one speech or language-model provider.
export function ProviderDialog({
  target,
  editor,
  local,
  setNotice,
  onSignIn,
  onSelectAsr,
  onClose,
}: {
  target: DialogTarget;
  editor: ConfigEditor;
  local: LocalModelTracker;
  setNotice: (notice: string | null) => void;
  onSignIn: () => void;
  onSelectAsr: (provider: string) => void;
  onClose: () => void;
}) {
  const { id, kind } = target;
  const config = editor.latest();
  const codex = kind === 'llm' && isCodexProvider(id);
  const fill = useCallback(
    (current: AppConfig) => (kind === 'asr' ? fillAsrForm(current, id) : codex ? { ...EMPTY_FORM, ...fillCodexForm(current, id) } : fillLlmForm(current, id)),
    [id, kind, codex],
  );
  const [form, setForm] = useState<ProviderForm>(() => fill(config));
  const [userModels, setUserModels] = useState<string[]>(() => storedUserModels(config, id, kind));
  const [showSecrets, setShowSecrets] = useState(false);
  const [credentialMessage, setCredentialMessage] = useState('');
  const [adding, setAdding] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const formRef = useRef(form);
  formRef.current = form;
  const modelsRef = useRef(userModels);
  modelsRef.current = userModels;
  const dialog = useRef<HTMLDivElement>(null);
  useLayer(dialog);

  // The form follows the configuration while the dialog is open.
  const configText = JSON.stringify(config);
  const filledFrom = useRef(configText);
  useEffect(() => {
    if (filledFrom.current === configText) return;
    filledFrom.current = configText;
    const current = editor.latest();
    setForm(fill(current));
    setUserModels(storedUserModels(current, id, kind));
    setCredentialMessage('');
  }, [configText, editor, fill, id, kind]);
  useEffect(() => () => clearTimeout(timer.current), []);

  const writeForm = useCallback(
    (current: AppConfig) =>
      kind === 'asr' ? saveAsrForm(current, id, formRef.current, modelsRef.current)
        : codex ? saveCodexForm(current, id, formRef.current, modelsRef.current)
          : saveLlmForm(current, id, formRef.current, modelsRef.current),
    [id, kind, codex],
  );
  const saveFormSoon = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      const next = writeForm(editor.latest());
      filledFrom.current = JSON.stringify(next);
      void editor.applyNow(next);
    }, AUTOSAVE_MS);
  }, [editor, writeForm]);

  const setFields = (patch: Partial<ProviderForm>, saveLater = true) => {
    const next = { ...formRef.current, ...patch };
    formRef.current = next;
    setForm(next);
    if (['api_key', 'agent_plan_api_key', 'coding_plan_api_key'].some((key) => patch[key as keyof ProviderForm]?.trim())) setCredentialMessage('');
    if (saveLater) saveFormSoon();
  };

  const enabled = kind === 'asr' ? isAsrEnabled(config, id) : isLlmEnabledInDialog(config, id);
  const codexRuntime = useCodexRuntime(codex ? id : '', enabled);

  const context: DialogContext = {
    id,
    config,
    editor,
    form,
    setField: (field, value) => setFields({ [field]: value }),
    setFields,
    userModels,
    removeUserModel: (model, fallback) => {
      const remaining = modelsRef.current.filter((entry) => entry !== model);
      modelsRef.current = remaining;
      setUserModels(remaining);
      if (formRef.current.model === model) setFields({ model: fallback }, false);
      saveFormSoon();
    },
    openAddModel: () => setAdding(true),
    showSecrets,
    toggleSecrets: () => setShowSecrets((shown) => !shown),
    credentialMessage,
    setCredentialMessage,
    saveFormNow: async () => {
      clearTimeout(timer.current);
      const next = writeForm(editor.latest());
      filledFrom.current = JSON.stringify(next);
      await editor.applyNow(next);
      return editor.latest();
    },
    cancelAutosave: () => clearTimeout(timer.current),
    setNotice,
    onSignIn,
    onSelectAsr,
    local,
    codexRuntime,
    close: onClose,
  };

  const custom = kind === 'asr' ? customAsr(config, id) : customLlm(config, id);
  const builtIn = kind === 'asr' ? asrProvider(id) : llmProvider(id);
  if (!custom && !builtIn) return null;
  const name = custom ? custom.name ?? '' : (builtIn?.name ?? id);
  const tutorial = builtIn && 'docs' in builtIn ? (builtIn.docs ?? builtIn.keyPage) : undefined;
  const signedIn = isSignedIn(config);
  const localReady = local.state.status === 'ready';
  const pillLabel =
    id === ACCOUNT_PROVIDER && !signedIn
      ? t('providerDialog.signInToUse')
      : kind === 'asr' && id === 'local' && !localReady
        ? local.state.status === 'downloading' ? t('providerDialog.downloading') : local.state.status === 'paused' ? localStateText(local.state) : t('model.localNotDownloaded')
        : enabled ? t('providerDialog.enabled') : t('providerDialog.disabled');

  const toggleEnabled = async (on: boolean) => {
    // Only a runtime found working may switch the local Codex provider on.
    if (on && id === 'local_codex' && !(await codexRuntime.probe())?.available) return;
    const copy = JSON.parse(JSON.stringify(editor.latest())) as AppConfig;
    const next = kind === 'asr' ? setAsrEnabled(copy.asr ? copy : { ...copy, asr: asrOf(copy) }, id, on) : setLlmEnabled(copy, id, on);
    void editor.applyNow(next);
  };
  const rename = (text: string) => {
    const current = editor.latest();
    if (kind === 'asr') {
      const asr = asrOf(current);
      editor.applyLater({ ...current, asr: { ...asr, custom_providers: asr.custom_providers?.map((entry) => (entry.id === id ? { ...entry, name: text } : entry)) } });
    } else {
      const providers = current.ai?.providers ?? {};
      editor.applyLater({ ...current, ai: { ...current.ai, providers: { ...providers, custom_providers: providers.custom_providers?.map((entry) => (entry.id === id ? { ...entry, name: text } : entry)) } } });
    }
  };
  const remove = () => {
    clearTimeout(timer.current);
    const current = editor.latest();
    if (kind === 'asr') {
      const asr = asrOf(current);
      void editor.applyNow({ ...current, asr: { ...asr, provider: asr.provider === id ? 'local' : asr.provider, custom_providers: asr.custom_providers?.filter((entry) => entry.id !== id) } });
    } else {
      const ai = current.ai ?? {};
      const correction = ai.correction?.provider === id ? { ...ai.correction, provider: 'none' } : ai.correction;
      let assistant = ai.input_assistant;
      if (assistant?.provider === id) {
        assistant = { ...assistant, provider: 'none' };
        delete assistant.model;
      }
      void editor.applyNow({ ...current, ai: { ...ai, correction, input_assistant: assistant, providers: { ...ai.providers, custom_providers: ai.providers?.custom_providers?.filter((entry) => entry.id !== id) } } });
    }
    onClose();
  };
  const close = () => {
    clearTimeout(timer.current);
    if (custom && !(custom.models ?? []).length && !modelsRef.current.length) {
      // A provider added and never given a model leaves no trace.
      const current = editor.latest();
      if (kind === 'asr') {
        const asr = asrOf(current);
        editor.applyLater({ ...current, asr: { ...asr, custom_providers: asr.custom_providers?.filter((entry) => entry.id !== id) } });
      } else {
        const ai = current.ai ?? {};
        editor.applyLater({ ...current, ai: { ...ai, providers: { ...ai.providers, custom_providers: ai.providers?.custom_providers?.filter((entry) => entry.id !== id) } } });
      }
    }
    onClose();
  };

  const addModel = (model: string) => {
    setAdding(false);
    const next = [...modelsRef.current, model];
    modelsRef.current = next;
    setUserModels(next);
    saveFormSoon();
  };
  const knownModels = kind === 'asr' ? userModels
    : codex ? codexProfiles(config, id, form.codex_reasoning_effort, userModels).map((entry) => entry.model)
      : [...(llmProvider(id)?.presets.map((preset) => preset.id) ?? []), ...userModels];
  const addTitle = codex ? t('providerDialog.addModel')
    : `${kind === 'asr' && custom ? t('providerDialog.addAsrModel') : t('providerDialog.addCustomModel')}（${name}）`;

  return (
    <div className="modal-backdrop provider-dialog-backdrop">
      <div ref={dialog} className="modal provider-dialog" role="dialog" aria-modal="true" aria-label={name || t('providerDialog.customName')}
        onClick={(event) => event.stopPropagation()}>
        <header className="provider-dialog-header">
          <div className="provider-dialog-title">
            <span className="provider-logo" aria-hidden="true">{avatarLetter(name)}</span>
            <div>
              {custom ? (
                <input className="text-input provider-name-input" value={name} placeholder={t('providerDialog.customName')} aria-label={t('providerDialog.customName')}
                  spellCheck={false} autoCorrect="off" autoCapitalize="off" autoComplete="off" onChange={(event) => rename(event.target.value)} />
              ) : (
                <h2>
                  {t('settings.modelService.providerSettings', { provider: name })}
                  {tutorial && (
                    <button type="button" className="link-button tutorial-link"
                      onClick={() => void invoke('plugin:shell|open', { path: tutorial }).catch((error: unknown) => console.error('[ProviderDialog] Failed to open link:', error))}>
                      {t('providerDialog.tutorial')} ↗
                    </button>
                  )}
                </h2>
              )}
              <div className="setting-row-hint">
                {custom
                  ? kind === 'asr' ? t('providerDialog.customAsrSubtitle') : t('providerDialog.customLlmSubtitle')
                  : kind === 'asr' ? t('providerDialog.asrSubtitle') : t('providerDialog.llmSubtitle')}
              </div>
            </div>
          </div>
          <div className="provider-dialog-actions">
            <span className={enabled && !(id === ACCOUNT_PROVIDER && !signedIn) ? 'enable-pill on' : 'enable-pill'}>
              {pillLabel}
              <Switch checked={enabled} label={pillLabel} disabled={(id === ACCOUNT_PROVIDER && !signedIn) || codexRuntime.checking} onChange={(on) => void toggleEnabled(on)} />
            </span>
            {custom && (
              <>
                <span className="divider" />
                <button type="button" className="icon-button" title={t('providerDialog.deleteProvider')} aria-label={t('providerDialog.deleteProvider')} onClick={remove}><Icon path={ICON_PATHS.trash} /></button>
              </>
            )}
            <button type="button" className="modal-close" aria-label={t('common.close')} onClick={close}>×</button>
          </div>
        </header>
        <div className="provider-dialog-body">
          {kind === 'asr' && id === 'local' ? <LocalBody ctx={context} /> : kind === 'asr' ? <AsrBody ctx={context} /> : codex ? <CodexBody key={id} ctx={context} /> : <LlmBody ctx={context} />}
        </div>
        {adding && (
          <AddModelDialog existing={knownModels} onAdd={addModel} onClose={() => setAdding(false)}
            title={addTitle}
            placeholder={kind === 'asr' && custom ? t('providerDialog.asrModelPlaceholder') : t('providerDialog.modelPlaceholder')} />
        )}
      </div>
    </div>
  );
}
