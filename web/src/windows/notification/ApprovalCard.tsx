import { useEffect, useLayoutEffect, useRef, useState, type SyntheticEvent } from 'react';
import { invoke } from '../../bridge/bridge';
import { t, type TranslationKey } from '../../i18n/translate';
import type { ApprovalRequest } from './payloads';
import { passedText, usePassKeyOn } from './pass-key-on';
import { useArming } from './use-arming';

const FIT_TRIES = 3;
const FIT_SETTLE_MS = 150;

const TOOL_LABELS: Partial<Record<string, TranslationKey>> = {
  http_request: 'notification.agentApprovalToolHttp',
  read_file: 'notification.agentApprovalToolPage',
  open_url: 'notification.agentApprovalToolOpen',
  write_file: 'notification.agentApprovalToolWrite',
  edit_file: 'notification.agentApprovalToolWrite',
};

function toolLabel(tool: string): string {
  const key = TOOL_LABELS[tool];
  return key ? t(key) : tool;
}

// The question of a voice run before something leaves the machine: what
// goes where, answered with 允许, 拒绝, × or Escape (both decline it), each
// only once the card has stood for a moment (APPROVAL_ARM_MS). With the
// keyboard: 拒绝 first, Tab among its buttons.
export function ApprovalCard({
  approval,
  waiting,
  onAnswer,
}: {
  approval: ApprovalRequest;
  // How many more questions wait behind this one.
  waiting: number;
  onAnswer: (approved: boolean) => void;
}) {
  const card = useRef<HTMLDivElement>(null);
  const deny = useRef<HTMLButtonElement>(null);
  const body = useRef<HTMLParagraphElement>(null);

  const { armed, keysArmed, noteKeyPress, notePointerPress, pressAnswers } = useArming(approval);
  const passKeyOn = usePassKeyOn();
  const answer = (approved: boolean) => (event: SyntheticEvent) => {
    event.preventDefault();
    if (pressAnswers()) onAnswer(approved);
  };

  useEffect(() => {
    // 拒绝 first: a key the user meant for the field they were typing in sends nothing.
    deny.current?.focus();
    // The window takes the focus once the user is not typing, maybe well after the card shows.
    const refocus = () => {
      if (!card.current?.contains(document.activeElement)) deny.current?.focus();
    };
    window.addEventListener('focus', refocus);
    return () => window.removeEventListener('focus', refocus);
  }, []);

  // The line with the body's whole length shows whenever the card shows less
  // than all of it: cut before it came, or cut to the card's lines.
  const shownChars = Array.from(approval.bodyStart).length;
  const [bodyCut, setBodyCut] = useState(false);
  useLayoutEffect(() => {
    const shown = body.current;
    setBodyCut(shown !== null && shown.scrollHeight > shown.clientHeight + 1);
  }, [approval]);
  const bodyPartial = approval.bodyChars > shownChars || bodyCut;

  // The window takes the card's own height: what it shows is whole, and no
  // empty part of the window covers the screen above it. A window the native
  // side sized afresh (another card's size) is fitted again.
  useLayoutEffect(() => {
    let gone = false;
    // A window just being mapped may keep its old size: it is asked again, a few times at most.
    let tries = 0;
    const fit = () => {
      const shown = card.current;
      const what = shown?.querySelector<HTMLElement>('.notification-approval-what');
      const root = shown?.parentElement;
      if (gone || !shown || !what || !root) return;
      const padding = parseFloat(getComputedStyle(root).paddingTop) + parseFloat(getComputedStyle(root).paddingBottom);
      const height = Math.ceil(shown.offsetHeight - what.clientHeight + what.scrollHeight + padding);
      if (!(Math.abs(height - window.innerHeight) > 1) || tries >= FIT_TRIES) return;
      tries += 1;
      invoke('fit_notification_window', { height }).then(
        () => setTimeout(fit, FIT_SETTLE_MS),
        (error: unknown) => console.error('[Notification] Failed to fit the card:', error),
      );
    };
    const refit = () => {
      tries = 0;
      fit();
    };
    fit();
    window.addEventListener('resize', refit);
    return () => {
      gone = true;
      window.removeEventListener('resize', refit);
    };
  }, [approval, waiting]);

  // Escape anywhere in the window declines; Tab stays among the card's buttons.
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        if (keysArmed() && !event.repeat) onAnswer(false);
        return;
      }
      // Return and space press the focused button: only a press that begins with the card armed.
      if (event.key === 'Enter' || event.key === ' ') {
        if (event.repeat || !noteKeyPress()) event.preventDefault();
        return;
      }
      // Shift+Tab comes as an unnamed key on this desktop; its code still says Tab.
      if (event.key !== 'Tab' && event.code !== 'Tab') {
        // Only Return and space press the focused button: any other key (a
        // hotkey's press, the key the desktop sends to keep Alt from opening
        // a menu) does nothing here; a character goes on to the window the
        // user was typing in.
        event.preventDefault();
        const text = passedText(event);
        if (text !== null) passKeyOn(text);
        return;
      }
      if (!card.current) return;
      const buttons = [...card.current.querySelectorAll<HTMLButtonElement>('button')];
      const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
      const next = (at + (event.shiftKey ? -1 : 1) + buttons.length) % buttons.length;
      event.preventDefault();
      buttons[at === -1 ? 0 : next]?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onAnswer, keysArmed, noteKeyPress, passKeyOn]);

  const waitingToArm = armed ? undefined : true;
  return (
    <div className="notification-root" data-kind="agent-approval">
      <div
        ref={card}
        className="notification-approval-card"
        data-armed={armed}
        onPointerDownCapture={notePointerPress}
        role="alertdialog"
        aria-labelledby="approval-title"
        aria-describedby="approval-detail"
      >
        <div className="notification-approval-header">
          <span className="notification-badge notification-badge-warning" aria-hidden="true">
            !
          </span>
          <h1 id="approval-title" className="notification-alert-title">
            {t('notification.agentApprovalTitle')}
          </h1>
          <button
            type="button"
            className="notification-close" aria-label={t('common.close')}
            aria-disabled={waitingToArm}
            onClick={answer(false)}
          >
            <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
              <path d="M3 3l8 8M11 3l-8 8" stroke="currentColor" strokeWidth="1.6" />
            </svg>
          </button>
        </div>
        <p id="approval-detail" className="notification-approval-detail">
          {t('notification.agentApprovalDetail')}
        </p>
        <div className="notification-approval-what">
          <p className="notification-approval-verb">
            {toolLabel(approval.tool)}
            {approval.method && <span className="notification-approval-method">{approval.method}</span>}
          </p>
          <p className="notification-approval-address">{approval.address}</p>
          {approval.headers && <p className="notification-approval-headers">{approval.headers}</p>}
          {approval.bodyStart && (
            <>
              <p className="notification-approval-label">{t('notification.agentApprovalBody')}</p>
              <p ref={body} className="notification-approval-body">
                {approval.bodyStart}
              </p>
              {bodyPartial && (
                <p className="notification-approval-label">
                  {t('notification.agentApprovalBodyMore', { count: approval.bodyChars })}
                </p>
              )}
            </>
          )}
        </div>
        {waiting > 0 && <p className="notification-approval-label">{t('notification.agentApprovalQueued', { count: waiting })}</p>}
        <div className="notification-approval-actions">
          <button type="button" className="notification-action" aria-disabled={waitingToArm} onClick={answer(true)}>
            {t('notification.agentApprovalAllow')}
          </button>
          <button
            ref={deny}
            type="button"
            className="notification-action notification-action--secondary"
            aria-disabled={waitingToArm}
            onClick={answer(false)}
          >
            {t('notification.agentApprovalDeny')}
          </button>
        </div>
      </div>
    </div>
  );
}
