import { t, translateBuilt } from '../i18n/translate';
import { ConversationMock, PressKey } from './ConversationMock';
import { getActionDemo } from './demo';
import { useDemoTimeline } from './demo-timeline';

// One way of speaking: the conversation it produces, replayed with the key press that starts it.
export function SpeakingStep({ kind, shortcut }: { kind: 'dictation' | 'draft'; shortcut: string }) {
  const assistant = kind === 'draft';
  const press = assistant ? 'hold' : 'tap';
  const { colour, processingMs } = getActionDemo(assistant ? 'VoiceAssistant' : 'VoiceInput', press);
  const state = useDemoTimeline(press, true);
  const reply = translateBuilt(`onboarding.${kind}.demo.reply`);
  const result = assistant ? (
    <p className="bubble outgoing" style={{ background: colour }}>
      {reply}
      <span className="onboarding-attachment">📎 {t('onboarding.draft.demo.attachment')}</span>
    </p>
  ) : (
    <div className="onboarding-composer">
      <span>{reply}</span>
      <span className="onboarding-send" style={{ background: colour }} aria-hidden="true">
        ↑
      </span>
    </div>
  );
  const script = {
    question: translateBuilt(`onboarding.${kind}.demo.question`),
    spoken: assistant ? `“${t('onboarding.draft.demo.intent')}”` : reply,
    thinking: translateBuilt(`onboarding.${kind}.demo.thinking`),
    assistant,
    processingMs,
    result,
  };
  return (
    <div className="onboarding-step">
      <h1>{translateBuilt(`onboarding.${kind}.title`)}</h1>
      <ConversationMock script={script} state={state} />
      <PressKey shortcut={shortcut} colour={colour} press={press} down={state.keyDown} />
      <p className="onboarding-hint">{translateBuilt(`onboarding.${kind}.hint`)}</p>
      <p className="onboarding-hint secondary">{translateBuilt(`onboarding.${kind}.hintDetail`)}</p>
    </div>
  );
}
