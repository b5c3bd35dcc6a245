import { useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { invoke, subscribeWhileOpen } from '../../bridge/bridge';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { t } from '../../i18n/translate';
import { assistantRetryText, useAssistantRetry } from './assistant-retry';
import { processingBackground, processingProgress } from './processing-progress';
import { VolumeMonitor } from './volume-monitor';
import './overlay.css';

type RecordingStatus = 'idle' | 'recording' | 'processing' | 'cancelled';

const VOICE_THRESHOLD = 0.0001;
const VOICE_HOLD_MS = 400;
// The container's fade-out (overlay.css).
const FADE_OUT_MS = 250;
// How long a refused start's reason shows in place of the processing text
// (as long as the task-busy card's countdown).
const REFUSAL_NOTICE_MS = 4000;

// The recording capsule. The native side places and shows the window; the
// page only draws what the recording status says.
export function OverlayWindow() {
  const [status, setStatus] = useState<RecordingStatus>('idle');
  const [activeFunction, setActiveFunction] = useState<'input' | 'assistant'>('input');
  const [aiEnabled, setAiEnabled] = useState(false);
  const [voiceActive, setVoiceActive] = useState(false);
  const [progress, setProgress] = useState(0);
  // A status event is newer than the answer to the query made at mount.
  const statusEventSeen = useRef(false);

  useEffect(() => {
    document.body.classList.add('overlay-window');
    invoke('get_recording_status').then(
      (current) => {
        if (!statusEventSeen.current) setStatus(current);
      },
      (error: unknown) => console.error('[Overlay] Failed to get recording status:', error),
    );
    return () => document.body.classList.remove('overlay-window');
  }, []);

  useBridgeEvent('recording-status-changed', (next) => {
    statusEventSeen.current = true;
    setStatus(next);
    if (next !== 'processing') setProgress(0);
  });
  // A start refused while the assistant waits for the answer on its card:
  // what the user began to say is not recorded, and the capsule says why.
  const [refusal, setRefusal] = useState<{ epoch: number } | null>(null);
  useBridgeEvent('recording-start-refused', () => setRefusal((last) => ({ epoch: (last?.epoch ?? 0) + 1 })));
  useEffect(() => {
    if (refusal === null) return undefined;
    const timer = setTimeout(() => setRefusal(null), REFUSAL_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [refusal]);
  useEffect(() => {
    if (status !== 'processing') setRefusal(null);
  }, [status]);

  useBridgeEvent('active-function-changed', (payload) => {
    setActiveFunction(payload.function);
    setAiEnabled(payload.aiEnabled);
  });
  useBridgeEvent('recording-warning', () => {
    invoke('show_notification_window', { notificationType: 'warning' }).catch((error: unknown) =>
      console.error('[Overlay] Failed to show warning notification:', error),
    );
  });
  useBridgeEvent('recording-limit-reached', () => {
    invoke('show_notification_window', { notificationType: 'ended' }).then(
      () => invoke('finish_recording').catch((error: unknown) => console.error('[Overlay] Failed to finish recording:', error)),
      (error: unknown) => console.error('[Overlay] Failed to show ended notification:', error),
    );
  });

  // Volume monitoring follows the status; the volume listener and the sound
  // bars live for the length of one "recording" status.
  const volumeMonitor = useMemo(
    () =>
      new VolumeMonitor({
        start: () => invoke('start_volume_monitoring', { deviceId: 'default' }),
        stop: () => invoke('stop_volume_monitoring'),
      }),
    [],
  );
  useEffect(() => {
    volumeMonitor.follow(status === 'recording');
    if (status !== 'recording') return undefined;
    let closed = false;
    let holdTimer: ReturnType<typeof setTimeout> | undefined;
    const remove = subscribeWhileOpen(
      'real-time-volume',
      (payload) => {
        if (payload.rms_level <= VOICE_THRESHOLD) return;
        setVoiceActive(true);
        clearTimeout(holdTimer);
        holdTimer = setTimeout(() => setVoiceActive(false), VOICE_HOLD_MS);
      },
      () => closed,
    );
    return () => {
      closed = true;
      remove();
      clearTimeout(holdTimer);
      setVoiceActive(false);
    };
  }, [status, volumeMonitor]);

  // The capsule stays drawn with what it last showed while the container fades
  // out, and goes once the fade is over, so the next request enters afresh.
  const [shown, setShown] = useState<Exclude<RecordingStatus, 'idle'> | null>(null);
  useEffect(() => {
    if (status !== 'idle') {
      setShown(status);
      return undefined;
    }
    const timer = setTimeout(() => setShown(null), FADE_OUT_MS);
    return () => clearTimeout(timer);
  }, [status]);

  // The processing fill, restarted from 0 each time processing begins.
  useEffect(() => {
    if (status !== 'processing') return undefined;
    setProgress(0);
    const start = performance.now();
    let frame = requestAnimationFrame(function step(now) {
      setProgress(processingProgress(now - start));
      frame = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(frame);
  }, [status]);

  const retry = useAssistantRetry(status === 'processing' && activeFunction === 'assistant');

  const undo = () => {
    invoke('undo_cancel_task').catch((error: unknown) => console.warn('[Overlay] Failed to undo cancel:', error));
  };

  const processing = shown === 'processing';
  const borderClass = [
    'overlay-border-wrap',
    activeFunction === 'assistant' ? 'overlay-border-wrap-assistant' : 'overlay-border-wrap-input',
    processing ? 'overlay-border-wrap-processing' : '',
  ].join(' ');
  const capsuleClass = [
    'overlay-capsule',
    processing ? 'overlay-capsule-processing' : '',
    shown === 'cancelled' ? 'overlay-capsule-cancelled' : '',
  ].join(' ');
  const capsuleStyle = processing
    ? ({ '--overlay-processing-background': processingBackground(progress) } as CSSProperties)
    : undefined;

  return (
    <div className={status === 'idle' ? 'overlay-container' : 'overlay-container overlay-visible'} data-status={status}>
      {shown !== null && (
        <div className={borderClass}>
          <div className={capsuleClass} style={capsuleStyle}>
            {shown === 'recording' && (
              <>
                <span className="overlay-mode-label">
                  {activeFunction === 'assistant' ? t('overlay.voiceAssistant') : t('overlay.voiceInput')}
                </span>
                <span className="overlay-divider" />
                <span className={voiceActive ? 'overlay-bars active' : 'overlay-bars'}>
                  <i />
                  <i />
                  <i />
                  <i />
                </span>
              </>
            )}
            {processing && (
              <span className={refusal ? 'overlay-processing-text overlay-refusal-text' : 'overlay-processing-text'} role={refusal ? 'status' : undefined}>
                {refusal
                  ? t('overlay.answerCardFirst')
                  : retry ? assistantRetryText(retry) : activeFunction === 'assistant' || aiEnabled ? t('overlay.thinking') : t('overlay.transcribing')}
              </span>
            )}
            {shown === 'cancelled' && (
              <>
                <span className="overlay-cancel-text">{t('overlay.cancelTask')}</span>
                <button type="button" className="overlay-undo" onClick={undo}>{t('overlay.undo')}</button>
                <span className="overlay-countdown"><span /></span>
              </>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
