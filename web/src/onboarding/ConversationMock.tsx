import type { ReactNode } from 'react';
import { t } from '../i18n/translate';
import { capLabel } from './cap-label';
import type { Press } from './demo';
import { processingFill, type DemoPhase, type DemoState } from './demo-timeline';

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

export interface ConversationScript {
  question: string;
  // Shown while recording: the quoted intent or the input hint.
  spoken: string | null;
  thinking: string | null;
  assistant: boolean;
  processingMs: number;
  result: ReactNode;
}

// A question, then what the press produces: the spoken words and the capsule
// while recording, the thinking step while processing, and the result.
export function ConversationMock({ script, state }: { script: ConversationScript; state: DemoState }) {
  let slot = 'onboarding-slot';
  if (state.phase === 'processing' && script.thinking) slot += ' thinking';
  else if (state.phase === 'recording' && script.spoken) slot += ' spoken';
  return (
    <div className="onboarding-conversation" data-phase={state.phase}>
      <p className="bubble incoming">{script.question}</p>
      {!state.resultShown && (
        <div className={slot}>
          {state.phase === 'recording' && script.spoken && <p className="onboarding-intent">{script.spoken}</p>}
          {state.phase === 'processing' && script.thinking && state.phaseMs >= THINKING_STEP_MS && (
            <p className="onboarding-thinking">{script.thinking}</p>
          )}
          <DemoCapsule phase={state.phase} assistant={script.assistant} phaseMs={state.phaseMs} processingMs={script.processingMs} />
        </div>
      )}
      {state.resultShown && script.result}
    </div>
  );
}

// The large key of the keyboard picture; its stylesheet presses it now and then.
export function MainKey({ shortcut }: { shortcut: string }) {
  const label = capLabel(shortcut);
  return <span className={label === 'Alt' ? 'onboarding-key main alt' : 'onboarding-key main'}>{label}</span>;
}

// The shortcut key, its halo in the action's colour while pressed.
export function PressKey({ shortcut, colour, press, down }: { shortcut: string; colour: string; press: Press; down: boolean }) {
  return (
    <span
      className={down ? 'onboarding-key press down' : 'onboarding-key press'}
      style={{ boxShadow: down ? `0 0 0 6px ${colour}${press === 'hold' ? 'b3' : '7a'}` : undefined }}
    >
      {capLabel(shortcut)}
    </span>
  );
}
