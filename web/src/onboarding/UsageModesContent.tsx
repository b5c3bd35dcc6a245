import type { PressAction } from '../hotkey/derive';
import { t } from '../i18n/translate';
import { capLabel } from './cap-label';
import { getActionDemo, type Press } from './demo';
import './onboarding.css';

function ModeColumn({ press, action, shortcut }: { press: Press; action: PressAction; shortcut: string }) {
  const demo = getActionDemo(action, press);
  return (
    <div className="usage-mode" data-press={press}>
      <span className="usage-mode-title">{t(press === 'tap' ? 'onboarding.modes.shortPress' : 'onboarding.modes.longPress')}</span>
      <p className="bubble incoming">{demo.question}</p>
      <p className="bubble outgoing" style={{ background: demo.colour }}>
        {demo.reply}
      </p>
      <kbd className="onboarding-key press" style={{ boxShadow: `0 0 0 4px ${demo.colour}7a` }}>
        {capLabel(shortcut)}
      </kbd>
      <p className="onboarding-hint">{demo.mainHint}</p>
      {demo.secondHint && <p className="onboarding-hint secondary">{demo.secondHint}</p>}
    </div>
  );
}

// The short press beside the long press, each with the conversation its action gives; shown at rest.
export function UsageModesContent({ shortcut, shortAction, longAction }: { shortcut: string; shortAction: PressAction; longAction: PressAction }) {
  return (
    <div className="usage-modes">
      <ModeColumn press="tap" action={shortAction} shortcut={shortcut} />
      <span className="usage-modes-divider" />
      <ModeColumn press="hold" action={longAction} shortcut={shortcut} />
    </div>
  );
}
