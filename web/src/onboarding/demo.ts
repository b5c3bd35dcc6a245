import type { PressAction } from '../hotkey/derive';
import { t } from '../i18n/translate';

export type Press = 'tap' | 'hold';

// How a press bound to an action is demonstrated: the conversation, its colour and timing, the hints.
export interface ActionDemo {
  question: string;
  reply: string;
  inputHint: string | null;
  thinking: string | null;
  colour: string;
  processingMs: number;
  mainHint: string;
  secondHint: string | null;
}

export function getActionDemo(action: PressAction, press: Press): ActionDemo {
  if (action === 'VoiceInput') {
    return {
      question: t('onboarding.modes.demo.question'),
      reply: t('onboarding.modes.demo.reply'),
      inputHint: t('onboarding.modes.demo.inputHint'),
      thinking: null,
      colour: '#3b82f6',
      processingMs: 650,
      mainHint: t(press === 'tap' ? 'onboarding.modes.demo.voiceInputHintTap' : 'onboarding.modes.demo.voiceInputHintHold'),
      secondHint: null,
    };
  }
  if (action === 'VoiceAssistant') {
    return {
      question: t('onboarding.modes.demo.question'),
      reply: t('onboarding.modes.demo.reply'),
      inputHint: null,
      thinking: t('onboarding.modes.demo.assistantThinking'),
      colour: '#6366f1',
      processingMs: 1700,
      mainHint: t(press === 'tap' ? 'onboarding.modes.demo.assistantHintTap' : 'onboarding.modes.demo.assistantHintHold'),
      secondHint: t('onboarding.modes.demo.assistantSecondHint'),
    };
  }
  const question = t(press === 'tap' ? 'onboarding.modes.demo.noneTap' : 'onboarding.modes.demo.noneHold');
  return {
    question,
    reply: t('onboarding.modes.demo.noneReply'),
    inputHint: null,
    thinking: null,
    colour: '#9ca3af',
    processingMs: 520,
    mainHint: question,
    secondHint: t('onboarding.modes.demo.noneHint'),
  };
}
