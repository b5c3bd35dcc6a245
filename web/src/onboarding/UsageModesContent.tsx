import type { PressAction } from '../hotkey/derive';
import { t } from '../i18n/translate';
import { ConversationMock, PressKey } from './ConversationMock';
import { getActionDemo, type Press } from './demo';
import { AT_REST_WITH_RESULT, useSequentialDemo, type DemoState } from './demo-timeline';
import './onboarding.css';

function ModeColumn({ press, action, shortcut, state, animated }: { press: Press; action: PressAction; shortcut: string; state: DemoState; animated: boolean }) {
  const demo = getActionDemo(action, press);
  // A press bound to nothing shows its answer at once and is never pressed.
  const shown = action === 'None' ? AT_REST_WITH_RESULT : state;
  const script = {
    question: demo.question,
    spoken: demo.inputHint,
    thinking: demo.thinking,
    assistant: action === 'VoiceAssistant',
    processingMs: demo.processingMs,
    result: (
      <p className="bubble outgoing" style={{ background: demo.colour }}>
        {demo.reply}
      </p>
    ),
  };
  return (
    <div className={animated ? 'usage-mode animated' : 'usage-mode'} data-press={press} data-phase={shown.phase}>
      <span className="usage-mode-title">{t(press === 'tap' ? 'onboarding.modes.shortPress' : 'onboarding.modes.longPress')}</span>
      <ConversationMock script={script} state={shown} />
      <PressKey shortcut={shortcut} colour={demo.colour} press={press} down={shown.keyDown} />
      <p className="onboarding-hint">{demo.mainHint}</p>
      {demo.secondHint && <p className="onboarding-hint secondary">{demo.secondHint}</p>}
    </div>
  );
}

// The short press beside the long press, each with the conversation its action
// gives; animated, the two are replayed in turn, the short press first.
export function UsageModesContent({ shortcut, shortAction, longAction, animated = true }: { shortcut: string; shortAction: PressAction; longAction: PressAction; animated?: boolean }) {
  const [tap, hold] = useSequentialDemo('tap', 'hold', animated);
  return (
    <div className="usage-modes">
      <ModeColumn press="tap" action={shortAction} shortcut={shortcut} state={tap} animated={animated} />
      <span className="usage-modes-divider" />
      <ModeColumn press="hold" action={longAction} shortcut={shortcut} state={hold} animated={animated} />
    </div>
  );
}
