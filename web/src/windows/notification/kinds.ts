// The cards of the notification window: each kind's auto-hide time and texts.
import type { TranslationKey } from '../../i18n/translate';

export type NotificationKind =
  | 'warning'
  | 'ended'
  | 'microphone-error'
  | 'device-error'
  | 'permission-required'
  | 'microphone-permission-required'
  | 'asr-error'
  | 'asr-not-configured'
  | 'llm-not-configured'
  | 'onboarding-shortpress-hint'
  | 'llm-error'
  | 'agent-notify'
  | 'agent-notify-warning'
  | 'agent-notify-error'
  | 'agent-approval'
  | 'task-busy';

export const AUTO_HIDE_MS: Partial<Record<NotificationKind, number>> = {
  warning: 5000,
  'asr-error': 5000,
  'asr-not-configured': 5000,
  'onboarding-shortpress-hint': 5000,
  'llm-error': 5000,
  'agent-notify': 5000,
  'agent-notify-warning': 5000,
  'agent-notify-error': 5000,
  'task-busy': 4000,
};

export const TITLES: Record<NotificationKind, TranslationKey> = {
  warning: 'notification.recordingWarning',
  ended: 'notification.recordingEnded',
  'microphone-error': 'notification.noSpeechDetected',
  'device-error': 'notification.noAudioDevice',
  'permission-required': 'notification.accessibilityRequired',
  'microphone-permission-required': 'notification.microphoneRequired',
  'asr-error': 'notification.asrError',
  'asr-not-configured': 'notification.asrNotConfigured',
  'llm-not-configured': 'notification.llmNotConfigured',
  'onboarding-shortpress-hint': 'notification.shortpressHintTitle',
  'llm-error': 'notification.llmError',
  'agent-notify': 'notification.agentNotifyTitle',
  'agent-notify-warning': 'notification.agentNotifyIncompleteTitle',
  'agent-notify-error': 'notification.agentNotifyFailedTitle',
  'agent-approval': 'notification.agentApprovalTitle',
  'task-busy': 'notification.taskBusyTitle',
};

// Messages that do not depend on the payload, or the default when it gives none.
export const DEFAULT_MESSAGES: Partial<Record<NotificationKind, TranslationKey>> = {
  warning: 'notification.recordingWarningDetail',
  ended: 'notification.recordingEndedDetail',
  'device-error': 'notification.noAudioDeviceDetail',
  'permission-required': 'notification.accessibilityDetail',
  'microphone-permission-required': 'notification.microphoneDetail',
  'asr-error': 'notification.asrErrorDetail',
  'asr-not-configured': 'notification.asrNotConfiguredDetail',
  'llm-not-configured': 'notification.llmNotConfiguredDetail',
  'llm-error': 'notification.llmErrorDetail',
  'agent-notify': 'notification.agentNotifyDefault',
  'agent-notify-warning': 'notification.agentNotifyIncompleteDefault',
  'agent-notify-error': 'notification.agentNotifyFailedDefault',
};

export const ALERT_KINDS: ReadonlySet<NotificationKind> = new Set([
  'asr-not-configured',
  'llm-not-configured',
  'agent-notify',
  'agent-notify-warning',
  'agent-notify-error',
]);
export const COMPACT_ACTION_KINDS: ReadonlySet<NotificationKind> = new Set([
  'asr-error',
  'microphone-error',
  'device-error',
  'permission-required',
  'microphone-permission-required',
  'llm-error',
]);
export const COMPACT_TOAST_KINDS: ReadonlySet<NotificationKind> = new Set(['warning', 'ended', 'onboarding-shortpress-hint']);
