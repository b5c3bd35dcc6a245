import { t } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { languageName, supportsLanguage } from '../settings/system/languages';
import { localStateText, type LocalModelState } from './local-model';
import { DefaultModelCard, ModelMenu, type MenuGroup } from './ModelMenu';
import {
  ACCOUNT_PROVIDER, ASR_ORDER, asrModelName, asrOf, asrProvider, currentAsrModel, isAsrConfigured, isAsrEnabled,
} from './providers/asr-table';
import {
  LLM_PROVIDERS, currentLlmModel, isListed, isLlmConfigured, isLlmEnabledOnPage, llmModelName, llmProvider, providerModels, slotState,
} from './providers/llm-table';
import { codexTriggerName, findProfile, isCodexProvider, pageProfiles, type CodexModelProfile } from './providers/codex-profiles';
import { isSignedIn } from './providers/signed-in';

export type MenuId = 'asr' | 'fast' | 'adv';

export interface DefaultModelsProps {
  config: AppConfig;
  local: LocalModelState;
  available: string[];
  openMenu: MenuId | null;
  setOpenMenu: (menu: MenuId | null) => void;
  notice: string | null;
  onChooseAsr: (provider: string, model?: string) => void;
  onOpenDialog: (id: string, kind: 'asr' | 'llm') => void;
  onChooseFast: (provider: string, model?: string) => void;
  onChooseAdvanced: (provider: string, model?: string, profile?: CodexModelProfile) => void;
  onSignIn: () => void;
  onManage: (section: 'asr-providers-section' | 'llm-providers-section') => void;
}

// The speech provider the page counts as chosen; none when the local model is chosen but not ready.
export function effectiveAsr(config: AppConfig, local: LocalModelState): string | null {
  const provider = asrOf(config).provider;
  if (!provider || provider === 'local') return local.status === 'ready' ? 'local' : null;
  return provider;
}

function asrGroups(props: DefaultModelsProps): MenuGroup[] {
  const { config, local } = props;
  const asr = asrOf(config);
  const current = effectiveAsr(config, local);
  const signedIn = isSignedIn(config);
  const groups: MenuGroup[] = [];
  const choose = (provider: string, model?: string) => () => {
    if (provider === ACCOUNT_PROVIDER && !signedIn) return props.onSignIn();
    const ready = provider === 'local' ? local.status === 'ready' : isAsrConfigured(config, provider);
    if (!ready) return props.onOpenDialog(provider, 'asr');
    props.onChooseAsr(provider, model);
  };
  const account = asrProvider(ACCOUNT_PROVIDER);
  groups.push({
    label: 'Orvane',
    provider: ACCOUNT_PROVIDER,
    items: (account?.presets ?? []).map((preset) => ({
      key: preset.id, name: preset.name, recommended: true, onChoose: choose(ACCOUNT_PROVIDER, preset.id),
      selected: current === ACCOUNT_PROVIDER && currentAsrModel(config, ACCOUNT_PROVIDER) === preset.id,
    })),
  });
  for (const id of ASR_ORDER.slice(1)) {
    if (!isAsrEnabled(config, id)) continue;
    if (id === 'local') {
      const ready = local.status === 'ready';
      groups.push({
        label: t('model.badgeLocal'),
        provider: 'local',
        items: [{
          key: 'local', name: 'SenseVoice Small', selected: current === 'local', tag: ready ? t('model.badgeLocal') : undefined,
          pending: ready ? undefined : localStateText(local), onChoose: choose('local'),
        }],
      });
      continue;
    }
    if (!isAsrConfigured(config, id)) continue;
    const provider = asrProvider(id);
    if (!provider) continue;
    groups.push({
      label: provider.name,
      provider: id,
      items: provider.presets.map((preset) => ({
        key: preset.id, name: preset.name, recommended: preset.recommended, onChoose: choose(id, preset.id),
        selected: current === id && currentAsrModel(config, id) === preset.id,
      })),
    });
  }
  for (const custom of asr.custom_providers ?? []) {
    if (!isAsrEnabled(config, custom.id) || !isAsrConfigured(config, custom.id) || !custom.models?.length) continue;
    groups.push({
      label: custom.name || t('model.customAsrProvider'),
      provider: custom.id,
      items: custom.models.map((model) => ({
        key: model, name: model, onChoose: choose(custom.id, model), selected: current === custom.id && currentAsrModel(config, custom.id) === model,
      })),
    });
  }
  return groups;
}

type Slot = 'fast' | 'adv';

function slotProvider(config: AppConfig, slot: Slot): string | null | undefined {
  return slot === 'fast' ? config.ai?.correction?.provider : config.ai?.input_assistant?.provider;
}
function slotModel(config: AppConfig, slot: Slot, provider: string): string | undefined {
  if (slot === 'adv' && config.ai?.input_assistant?.model) return config.ai.input_assistant.model;
  if (slot === 'adv' && provider === ACCOUNT_PROVIDER) return 'orvane-pro';
  return currentLlmModel(config, provider);
}

function llmGroups(props: DefaultModelsProps, slot: Slot): MenuGroup[] {
  const { config } = props;
  const chosen = slotProvider(config, slot);
  const signedIn = isSignedIn(config);
  const choose = slot === 'fast' ? props.onChooseFast : props.onChooseAdvanced;
  const groups: MenuGroup[] = [];
  const item = (provider: string, id: string, name: string, recommended?: boolean) => ({
    key: id, name, recommended,
    selected: chosen === provider && slotModel(config, slot, provider) === id,
    onChoose: () => (provider === ACCOUNT_PROVIDER && !signedIn ? props.onSignIn() : choose(provider, id)),
  });
  const account = llmProvider(ACCOUNT_PROVIDER);
  const accountPreset = account?.presets.find((preset) => preset.slot === (slot === 'fast' ? 'fast' : 'advanced'));
  if (accountPreset) groups.push({ label: 'Orvane', provider: ACCOUNT_PROVIDER, items: [item(ACCOUNT_PROVIDER, accountPreset.id, accountPreset.name, true)] });
  for (const provider of LLM_PROVIDERS) {
    if (provider.id === ACCOUNT_PROVIDER || !isListed(provider.id, props.available)) continue;
    if (!isLlmEnabledOnPage(config, provider.id) || !isLlmConfigured(config, provider.id)) continue;
    if (isCodexProvider(provider.id)) {
      // Runtime-only: the advanced model lists the profiles, the fast model never offers them.
      if (slot === 'fast') continue;
      const current = chosen === provider.id ? findProfile(pageProfiles(config, provider.id), config.ai?.input_assistant?.model) : undefined;
      groups.push({
        label: provider.name, provider: provider.id,
        items: pageProfiles(config, provider.id).map((profile) => ({
          key: profile.id, name: profile.name, selected: current?.model === profile.model,
          onChoose: () => props.onChooseAdvanced(provider.id, profile.model, profile),
        })),
      });
      continue;
    }
    const extra = slot === 'adv' && chosen === provider.id ? [config.ai?.input_assistant?.model] : [];
    const models = providerModels(config, provider.id, extra);
    if (models.length === 0) continue;
    groups.push({ label: provider.name, provider: provider.id, items: models.map((model) => item(provider.id, model.id, model.name, model.recommended)) });
  }
  for (const custom of config.ai?.providers?.custom_providers ?? []) {
    if (!isLlmEnabledOnPage(config, custom.id) || !isLlmConfigured(config, custom.id) || !custom.models?.length) continue;
    groups.push({ label: custom.name || t('model.customProvider'), provider: custom.id, items: custom.models.map((model) => item(custom.id, model, model)) });
  }
  return groups;
}

function llmTrigger(config: AppConfig, slot: Slot, groups: MenuGroup[]): { text: string; warning: boolean } {
  const provider = slotProvider(config, slot);
  const state = slotState(provider);
  if (state === 'disabled') return { text: t('model.noLLM'), warning: false };
  const listed = groups.some((group) => group.provider === provider);
  if (state === 'unconfigured' || !provider || !listed) return { text: t('model.notConfigured'), warning: true };
  if (isCodexProvider(provider)) return { text: codexTriggerName(config, provider), warning: false };
  return { text: llmModelName(config, provider, slotModel(config, slot, provider)), warning: false };
}

// The three default models: speech recognition, the fast and the advanced language model.
export function DefaultModels(props: DefaultModelsProps) {
  const { config, local, openMenu, setOpenMenu } = props;
  const asrProviderId = effectiveAsr(config, local);
  const language = config.language ?? 'auto';
  const unsupported = asrProviderId !== null && !supportsLanguage(asrProviderId, language);
  const fastGroups = llmGroups(props, 'fast');
  const advGroups = llmGroups(props, 'adv');
  const fast = llmTrigger(config, 'fast', fastGroups);
  const adv = llmTrigger(config, 'adv', advGroups);
  const toggle = (menu: MenuId) => setOpenMenu(openMenu === menu ? null : menu);
  const manage = (section: 'asr-providers-section' | 'llm-providers-section') => {
    setOpenMenu(null);
    props.onManage(section);
  };

  return (
    <section className="default-models">
      <header className="model-section-header">
        <h2>{t('model.defaultModels')}</h2>
        <span className="badge">{t('model.globalScope')}</span>
      </header>
      <div className="default-model-cards">
        <DefaultModelCard title={t('model.asrModel')} open={openMenu === 'asr'} onToggle={() => toggle('asr')}
          warning={asrProviderId === null}
          trigger={asrProviderId === null ? t('model.notConfigured') : asrModelName(config, asrProviderId) + (asrProviderId === 'local' ? ` · ${t('model.badgeLocal')}` : '')}
          menu={<ModelMenu groups={asrGroups(props)} footer={t('model.manageAsrProviders')} onFooter={() => manage('asr-providers-section')} />}
          below={unsupported ? (
            <span className="error-text">{t('model.asrLanguageUnsupported', { language: languageName(language) })}</span>
          ) : t('model.asrHint')} />
        <DefaultModelCard title={t('model.fastModel')} open={openMenu === 'fast'} onToggle={() => toggle('fast')} warning={fast.warning} trigger={fast.text}
          menu={<ModelMenu groups={fastGroups} none={{ selected: slotState(slotProvider(config, 'fast')) === 'disabled', onChoose: () => props.onChooseFast('none') }}
            emptyText={t('model.notConfigured')} footer={t('model.manageLlmProviders')} onFooter={() => manage('llm-providers-section')} />}
          below={<>
            {props.notice && <div className="binding-notice"><span aria-hidden="true">⚠</span> {props.notice}</div>}
            {slotState(slotProvider(config, 'fast')) === 'disabled' ? t('model.fastHintOff') : t('model.fastHint')}
          </>} />
        <DefaultModelCard title={t('model.advModel')} open={openMenu === 'adv'} onToggle={() => toggle('adv')} warning={adv.warning} trigger={adv.text}
          menu={<ModelMenu groups={advGroups} none={{ selected: slotState(slotProvider(config, 'adv')) === 'disabled', onChoose: () => props.onChooseAdvanced('none') }}
            emptyText={t('model.notConfigured')} footer={t('model.manageLlmProviders')} onFooter={() => manage('llm-providers-section')} />}
          below={t('model.advHint')} />
      </div>
    </section>
  );
}
