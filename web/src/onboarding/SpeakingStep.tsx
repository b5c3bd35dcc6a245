import { t, translateBuilt } from '../i18n/translate';
import { ConversationMock, PressKey } from './ConversationMock';
import { getActionDemo } from './demo';
import { useDemoTimeline } from './demo-timeline';

// The attached product picture: a small slide with a title bar, a chart and a caption.
function AttachmentPicture() {
  return (
    <svg className="onboarding-attachment-picture" width="56" height="40" viewBox="0 0 56 40" aria-hidden="true">
      <rect width="56" height="40" rx="6" fill="#ffffff" />
      <rect x="6" y="6" width="26" height="4" rx="2" fill="#111827" />
      <rect x="6" y="30" width="18" height="3" rx="1.5" fill="#9ca3af" />
      <rect x="36" y="22" width="4" height="12" rx="1" fill="#a855f7" />
      <rect x="42" y="16" width="4" height="18" rx="1" fill="#06b6d4" />
      <rect x="48" y="10" width="4" height="24" rx="1" fill="#facc15" />
      <path d="M6 24l7-6 6 4 8-8" fill="none" stroke="#6366f1" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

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
      <span className="onboarding-attachment">
        <AttachmentPicture />
        {t('onboarding.draft.demo.attachment')}
      </span>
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
