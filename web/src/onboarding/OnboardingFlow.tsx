import { useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge/bridge';
import { getCurrentWindow } from '../bridge/window';
import { hotkeyDisplayKeys } from '../hotkey/key-names';
import { t, translateBuilt, type TranslationKey } from '../i18n/translate';
import logo from '../assets/logo.png';
import { SignInDialog } from '../account/SignInDialog';
import type { SignInResult } from '../pages/page-props';
import { finishOnboarding } from './completion';
import { MainKey } from './ConversationMock';
import { radioProps } from './radio-keys';
import { SpeakingStep } from './SpeakingStep';
import { FLOW_VERSION, LAST_STEP, readStored, resumeStep, ROLE_STEP, STORAGE, writeStored } from './resume';
import { isOfferedRole, mapStoredRole, ROLE_DETAIL_LIMIT, ROLE_KEYS, roleLabel, saveRole, type RoleKey } from './role';
import './onboarding.css';

export type OnboardingResult = 'model' | undefined;
const MODEL_CHOICES = ['account', 'apikey'] as const;
type ModelChoice = (typeof MODEL_CHOICES)[number];

const STEP_NAMES = ['welcome', 'shortcut', 'dictation', 'draft', 'role', 'privacy', 'model'] as const;
const COMPLETION_DELAY_MS = 300;

// Marks a user who starts afresh as one whose role may be collected.
function startFlow(): number {
  const storedIndex = readStored(STORAGE.stepIndex);
  const storedVersion = readStored(STORAGE.flowVersion);
  if (storedIndex === null && storedVersion === null && readStored(STORAGE.roleEligible) === null && readStored(STORAGE.rolePending) === null) {
    writeStored(STORAGE.roleEligible, 'true');
  }
  return resumeStep(storedIndex, storedVersion);
}

function initialRole(): RoleKey | null {
  const stored = mapStoredRole(readStored(STORAGE.role));
  return isOfferedRole(stored) ? stored : null;
}

// `onSignIn` applies a sign-in of the dialog to the application; it may fail.
export function OnboardingFlow({
  onComplete,
  onSignIn,
}: {
  onComplete: (result?: OnboardingResult) => void;
  onSignIn: (result: SignInResult) => void | Promise<void>;
}) {
  const [step, setStep] = useState(startFlow);
  const [signingIn, setSigningIn] = useState(false);
  const [furthest, setFurthest] = useState(step);
  const [shortcut, setShortcut] = useState('右 Alt');
  const [role, setRole] = useState<RoleKey | null>(initialRole);
  const [detail, setDetail] = useState(() => readStored(STORAGE.roleDetail) ?? '');
  const [roleChanged, setRoleChanged] = useState(false);
  const [roleSaving, setRoleSaving] = useState(false);
  const [roleError, setRoleError] = useState('');
  const [model, setModel] = useState<ModelChoice>('account');
  const [modelError, setModelError] = useState('');
  const [finishing, setFinishing] = useState(false);
  const [shown, setShown] = useState(false);
  const eligible = useRef(readStored(STORAGE.roleEligible) === 'true');
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    // The flow needs the user, and it pauses every hotkey: a start in the tray
    // (autostart, silent start) would otherwise leave the hotkeys dead with
    // nothing on screen to say why.
    getCurrentWindow()
      .show()
      .catch((error: unknown) => console.error('[Onboarding] window not shown:', error));
    invoke('pause_global_hotkeys').catch(() => undefined);
    invoke('stop_mouse_monitor').catch(() => undefined);
    invoke('get_config').then(
      (config) => {
        if (config.unified_hotkey?.keys.length) setShortcut(hotkeyDisplayKeys(config.unified_hotkey).join(' + '));
      },
      (error: unknown) => console.error('[Onboarding] config not read:', error),
    );
    const timer = setTimeout(() => setShown(true), 100);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    writeStored(STORAGE.stepIndex, String(step));
    writeStored(STORAGE.flowVersion, FLOW_VERSION);
    console.log(`[Onboarding] Step ${step} (${STEP_NAMES[step]}) shown`);
    // Each step takes the keyboard at its main control, so Return goes on.
    root.current?.querySelector<HTMLElement>('[data-step-focus]')?.focus();
  }, [step]);

  const roleReady = role !== null && (role !== 'other' || detail.trim() !== '') && !roleSaving;

  // Leaving the role step with changes saves them first; a failed save keeps the user there.
  const goTo = async (target: number) => {
    if (step === ROLE_STEP && roleChanged && role) {
      setRoleSaving(true);
      try {
        await saveRole(role, detail, eligible.current);
        setRoleChanged(false);
      } catch (error) {
        console.error('[Onboarding] role not saved:', error);
        setRoleError(t('onboarding.role.saveFailed'));
        return;
      } finally {
        setRoleSaving(false);
      }
    }
    setStep(target);
    setFurthest((value) => Math.max(value, target));
  };

  const complete = async (result?: OnboardingResult) => {
    setFinishing(true);
    setShown(false);
    await finishOnboarding();
    setTimeout(() => onComplete(result), COMPLETION_DELAY_MS);
  };

  const finish = async () => {
    setModelError('');
    if (model === 'apikey') {
      await complete('model');
      return;
    }
    const config = await invoke('get_config').catch(() => null);
    if (config?.auth?.user) {
      await complete();
      return;
    }
    setSigningIn(true);
  };

  const signedIn = async (result: SignInResult) => {
    try {
      await onSignIn(result);
    } catch (error) {
      console.error('[Onboarding] Failed to apply the sign-in:', error);
      setSigningIn(false);
      setModelError(t('onboarding.model.loginSyncFailed'));
      return;
    }
    setSigningIn(false);
    await complete();
  };

  const chooseModel = (next: ModelChoice) => {
    setModel(next);
    setModelError('');
  };

  const changeRole = (next: RoleKey) => {
    setRole(next);
    setRoleChanged(true);
    setRoleError('');
  };

  const footer = (): { label: string; action: () => void; disabled: boolean } | null => {
    if (step === 0) return null;
    if (step === LAST_STEP) {
      return {
        label: t(model === 'apikey' ? 'onboarding.model.finishApiKey' : 'onboarding.model.finish'),
        action: () => void finish(),
        disabled: finishing,
      };
    }
    if (step === ROLE_STEP) {
      return { label: t('onboarding.continue'), action: () => void goTo(step + 1), disabled: !roleReady };
    }
    return { label: t('onboarding.continue'), action: () => void goTo(step + 1), disabled: false };
  };
  const button = footer();

  return (
    <div ref={root} className={shown ? 'onboarding shown' : 'onboarding'} data-step={STEP_NAMES[step]}>
      <div className="onboarding-content">
        {step === 0 && (
          <div className="onboarding-welcome">
            <img className="onboarding-logo" src={logo} alt="" />
            <h1>{t('onboarding.welcome.title')}</h1>
            <p>{t('onboarding.welcome.subtitle')}</p>
            <button type="button" className="button-primary onboarding-main" data-step-focus onClick={() => void goTo(1)}>
              {t('onboarding.welcome.start')}
            </button>
          </div>
        )}
        {step === 1 && (
          <div className="onboarding-step">
            <h1>{t('onboarding.shortcut.title', { keyName: shortcut })}</h1>
            <div className="onboarding-keyboard" aria-hidden="true">
              <span className="onboarding-key bar" />
              <MainKey shortcut={shortcut} />
              <span className="onboarding-key win">Win</span>
            </div>
          </div>
        )}
        {(step === 2 || step === 3) && <SpeakingStep kind={step === 2 ? 'dictation' : 'draft'} shortcut={shortcut} />}
        {step === ROLE_STEP && (
          <div className="onboarding-step">
            <h1>{t('onboarding.role.title')}</h1>
            <p className="onboarding-subtitle">{t('onboarding.role.subtitle')}</p>
            <div className="onboarding-roles" role="radiogroup" aria-label={t('onboarding.role.title')}>
              {ROLE_KEYS.map((key) => (
                <button
                  key={key}
                  type="button"
                  {...radioProps(ROLE_KEYS, role, key, changeRole)}
                  data-step-focus={(role ?? ROLE_KEYS[0]) === key ? true : undefined}
                  className={role === key ? 'onboarding-role chosen' : 'onboarding-role'}
                  onClick={() => changeRole(key)}
                >
                  {role === key && <span className="onboarding-check" aria-hidden="true">✓</span>}
                  {roleLabel(key)}
                </button>
              ))}
            </div>
            {role === 'other' && (
              <label className="onboarding-detail">
                {t('onboarding.role.detailLabel')}
                <input
                  // The field appears because the user chose "other": it takes the typing at once.
                  autoFocus
                  value={detail}
                  maxLength={ROLE_DETAIL_LIMIT}
                  placeholder={t('onboarding.role.detailPlaceholder')}
                  onChange={(event) => {
                    setDetail(event.target.value);
                    setRoleChanged(true);
                    setRoleError('');
                  }}
                />
              </label>
            )}
            <p className="onboarding-error" role="alert">{roleError}</p>
          </div>
        )}
        {step === 5 && (
          <div className="onboarding-step">
            <h1>{t('onboarding.privacy.title')}</h1>
            <p className="onboarding-subtitle">{t('onboarding.privacy.subtitle')}</p>
            <ul className="onboarding-privacy">
              {[0, 1, 2].map((item) => (
                <li key={item} style={{ animationDelay: `${160 + item * 90}ms` }}>
                  <strong>{translateBuilt(`onboarding.privacy.items.${item}.title`)}</strong>
                  <span>{translateBuilt(`onboarding.privacy.items.${item}.desc`)}</span>
                </li>
              ))}
            </ul>
          </div>
        )}
        {step === LAST_STEP && (
          <div className="onboarding-step">
            <h1>{t('onboarding.model.title')}</h1>
            <div className="onboarding-models" role="radiogroup" aria-label={t('onboarding.model.title')}>
              <ModelOption choice="account" current={model} onChoose={chooseModel} title="onboarding.model.options.account.title" description="onboarding.model.options.account.desc" badge />
              <ModelOption choice="apikey" current={model} onChoose={chooseModel} title="onboarding.model.options.apikey.title" description="onboarding.model.options.apikey.desc" />
            </div>
            <p className="onboarding-note">{t('onboarding.model.later')}</p>
            <p className="onboarding-error" role="alert">{modelError}</p>
          </div>
        )}
      </div>
      <footer className="onboarding-footer">
        {button && (
          <button
            type="button"
            className="button-primary onboarding-main"
            data-step-focus={step === ROLE_STEP ? undefined : true}
            disabled={button.disabled}
            onClick={button.action}
          >
            {button.label}
          </button>
        )}
        <nav className="onboarding-dots">
          {STEP_NAMES.map((name, index) => (
            <button
              key={name}
              type="button"
              title={translateBuilt(`onboarding.steps.${name}`)}
              aria-label={translateBuilt(`onboarding.steps.${name}`)}
              aria-current={index === step ? 'step' : undefined}
              className={index === step ? 'onboarding-dot current' : index <= furthest ? 'onboarding-dot visited' : 'onboarding-dot'}
              disabled={index === step || index > furthest}
              onClick={() => void goTo(index)}
            />
          ))}
        </nav>
      </footer>
      {signingIn && <SignInDialog variant="onboarding" onClose={() => setSigningIn(false)} onLoginSuccess={(result) => void signedIn(result)} />}
    </div>
  );
}

function ModelOption(props: {
  choice: ModelChoice;
  current: ModelChoice;
  onChoose: (choice: ModelChoice) => void;
  title: TranslationKey;
  description: TranslationKey;
  badge?: boolean;
}) {
  const chosen = props.choice === props.current;
  return (
    <button
      type="button"
      {...radioProps(MODEL_CHOICES, props.current, props.choice, props.onChoose)}
      className={chosen ? 'onboarding-model chosen' : 'onboarding-model'}
      onClick={() => props.onChoose(props.choice)}
    >
      <strong>
        {t(props.title)}
        {props.badge && <span className="onboarding-badge">{t('onboarding.model.recommended')}</span>}
      </strong>
      <span>{t(props.description)}</span>
    </button>
  );
}
