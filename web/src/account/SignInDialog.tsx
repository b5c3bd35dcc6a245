import { useCallback, useEffect, useRef, useState } from 'react';
import appLogo from '../assets/logo.png';
import { invoke } from '../bridge/bridge';
import type { WechatAuthorizeResult } from '../bridge/native.generated';
import { t } from '../i18n/translate';
import type { SignInDialogProps } from '../pages/page-props';
import { Modal } from '../shell/Modal';
import { authorizeFailureText, exchangeFailureText, pollFailureText, qrFrameAddress } from './sign-in-texts';
import './sign-in.css';

const POLL_MS = 1_000;
// A QR code is given up this long after it was shown.
const QR_LIFETIME_MS = 300_000;

type Phase = 'loading' | 'waiting' | 'exchanging' | 'error';

export interface SignInDialogOptions extends SignInDialogProps {
  title?: string;
  subtitle?: string;
  logo?: string;
  variant?: 'default' | 'onboarding';
}

// Signs in with WeChat: the account service's QR page in a frame, a poll every
// second until the phone confirms, then the exchange of the one-time code.
// Every answer that arrives after closing, or for an earlier attempt, is dropped.
export function SignInDialog({ onClose, onLoginSuccess, title, subtitle, logo = appLogo, variant = 'default' }: SignInDialogOptions) {
  const [phase, setPhase] = useState<Phase>('loading');
  const [frame, setFrame] = useState<string | null>(null);
  const [frameLoaded, setFrameLoaded] = useState(false);
  const [error, setError] = useState('');
  const open = useRef(true);
  const attempt = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const succeed = useRef(onLoginSuccess);
  succeed.current = onLoginSuccess;

  const start = useCallback(async () => {
    clearTimeout(timer.current);
    const mine = ++attempt.current;
    const live = () => open.current && attempt.current === mine;
    const fail = (text: string) => {
      if (!live()) return;
      setFrame(null);
      setError(text);
      setPhase('error');
    };
    setFrame(null);
    setFrameLoaded(false);
    setError('');
    setPhase('loading');

    let authorize: WechatAuthorizeResult;
    try {
      authorize = await invoke('wechat_get_authorize_url');
    } catch (failure) {
      fail(authorizeFailureText(failure));
      return;
    }
    if (!live()) return;
    setFrame(qrFrameAddress(authorize.url));
    setPhase('waiting');
    const shownAt = Date.now();

    const exchange = async (code: string) => {
      setFrame(null);
      setPhase('exchanging');
      try {
        const login = await invoke('login_with_wechat_code', { code });
        if (!live()) return;
        const user = login.user;
        succeed.current({ user: { id: user.id ?? '', displayName: user.displayName ?? undefined, avatarUrl: user.avatarUrl ?? undefined } });
      } catch (failure) {
        fail(exchangeFailureText(failure));
      }
    };
    const pollLater = () => {
      if (live()) timer.current = setTimeout(() => void poll(), POLL_MS);
    };
    const poll = async () => {
      if (!live()) return;
      if (Date.now() - shownAt > QR_LIFETIME_MS) return fail(t('membership.loginExpired'));
      let answer;
      try {
        answer = await invoke('wechat_poll_login', { state: authorize.state });
      } catch {
        // The network dropped: try again, within the QR code's lifetime.
        return pollLater();
      }
      if (!live()) return;
      switch (answer.status) {
        case 'completed':
          // A completion without its code cannot sign in; ending here beats waiting forever.
          return answer.code ? exchange(answer.code) : fail(t('membership.loginFailedLater'));
        case 'expired':
        case 'not_found':
          return fail(t('membership.loginExpired'));
        case 'failed':
          return fail(pollFailureText(answer.error));
        default:
          return pollLater();
      }
    };
    await poll();
  }, []);

  useEffect(() => {
    open.current = true;
    void start();
    return () => {
      open.current = false;
      clearTimeout(timer.current);
    };
  }, [start]);

  return (
    <Modal onClose={onClose} className={variant === 'onboarding' ? 'sign-in-dialog sign-in-onboarding' : 'sign-in-dialog'}>
      <div className="sign-in-body">
        <img className="sign-in-logo" src={logo} alt="Orvane" />
        <h2>{title ?? t('membership.login')}</h2>
        <p className="sign-in-subtitle">{subtitle ?? t('membership.loginHint')}</p>
        <div className="sign-in-qr">
          {(phase === 'loading' || (phase === 'waiting' && !frameLoaded)) && (
            <div className="sign-in-qr-placeholder" aria-hidden="true">▦</div>
          )}
          {frame && (
            <iframe className={frameLoaded ? 'sign-in-frame' : 'sign-in-frame loading'} src={frame} title={t('membership.scanLoginQr')}
              sandbox="allow-scripts allow-same-origin" referrerPolicy="no-referrer" onLoad={() => setFrameLoaded(true)} />
          )}
          {phase === 'exchanging' && (
            <div className="sign-in-processing"><span className="spinner" aria-hidden="true" />{t('membership.loginProcessing')}</div>
          )}
          {phase === 'error' && <p className="sign-in-error" role="alert">{error}</p>}
        </div>
        {phase === 'error' && (
          <button type="button" className="button-primary" onClick={() => void start()}>{t('membership.retryLogin')}</button>
        )}
      </div>
    </Modal>
  );
}
