import { t, translateBuilt } from '../i18n/translate';
import { capLabel } from './cap-label';
import { getActionDemo } from './demo';
import { processingFill, useDemoTimeline, type DemoPhase } from './demo-timeline';

const THINKING_STEP_MS = 260;

// The recording capsule as the overlay draws it, in small.
function DemoCapsule({ phase, assistant, phaseMs, processingMs }: { phase: DemoPhase; assistant: boolean; phaseMs: number; processingMs: number }) {
  if (phase === 'idle') return null;
  if (phase === 'recording') {
    return (
      <div className="demo-capsule">
        <span>{t(assistant ? 'overlay.voiceAssistant' : 'overlay.voiceInput')}</span>
        <span className="demo-capsule-divider" />
        <span className={assistant ? 'demo-capsule-bars' : 'demo-capsule-bars moving'}>
          {[0, 1, 2, 3].map((bar) => (
            <span key={bar} />
          ))}
        </span>
      </div>
    );
  }
  return (
    <div className="demo-capsule processing">
      <span className="demo-capsule-fill" style={{ width: `${processingFill(phaseMs, processingMs)}%` }} />
      <span>{t(assistant ? 'overlay.thinking' : 'overlay.transcribing')}</span>
    </div>
  );
}

// One way of speaking: the conversation it produces, replayed with the key press that starts it.
export function SpeakingStep({ kind, shortcut }: { kind: 'dictation' | 'draft'; shortcut: string }) {
  const assistant = kind === 'draft';
  const press = assistant ? 'hold' : 'tap';
  const { colour, processingMs } = getActionDemo(assistant ? 'VoiceAssistant' : 'VoiceInput', press);
  const frame = useDemoTimeline(press, true);
  const reply = translateBuilt(`onboarding.${kind}.demo.reply`);
  return (
    <div className="onboarding-step">
      <h1>{translateBuilt(`onboarding.${kind}.title`)}</h1>
      <div className="onboarding-conversation" data-phase={frame.phase}>
        <p className="bubble incoming">{translateBuilt(`onboarding.${kind}.demo.question`)}</p>
        {!frame.resultShown && (
          <div className={frame.phase === 'processing' ? 'onboarding-slot thinking' : frame.phase === 'recording' ? 'onboarding-slot spoken' : 'onboarding-slot'}>
            {frame.phase === 'recording' && (
              <p className="onboarding-intent">{assistant ? `“${t('onboarding.draft.demo.intent')}”` : reply}</p>
            )}
            {frame.phase === 'processing' && frame.phaseMs >= THINKING_STEP_MS && (
              <p className="onboarding-thinking">{translateBuilt(`onboarding.${kind}.demo.thinking`)}</p>
            )}
            <DemoCapsule phase={frame.phase} assistant={assistant} phaseMs={frame.phaseMs} processingMs={processingMs} />
          </div>
        )}
        {frame.resultShown &&
          (assistant ? (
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
          ))}
      </div>
      <span
        className={frame.keyDown ? 'onboarding-key press down' : 'onboarding-key press'}
        style={{ boxShadow: frame.keyDown ? `0 0 0 6px ${colour}${assistant ? 'b3' : '7a'}` : undefined }}
      >
        {capLabel(shortcut)}
      </span>
      <p className="onboarding-hint">{translateBuilt(`onboarding.${kind}.hint`)}</p>
      <p className="onboarding-hint secondary">{translateBuilt(`onboarding.${kind}.hintDetail`)}</p>
    </div>
  );
}
