import { useEffect, useRef, useState } from 'react';
import { playAmplified, type AmplifiedPlayback } from '../../../audio/amplified-playback';
import { errorText, invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import type { AppConfig } from '../../../shell/config';
import { SelectTestModelDialog } from './SubDialogs';
import { speedTestConfig } from './asr-form';

interface SpeedResult {
  audio_duration_secs: number;
  transcription_time_secs: number;
  transcription_text: string;
}

// Plays the test clip; the button is usable again once it has ended.
function usePlayback(): { playing: boolean; play: () => void } {
  const [playing, setPlaying] = useState(false);
  const stop = useRef<() => void>(() => undefined);
  useEffect(() => () => stop.current(), []);
  const play = () => {
    if (playing) return;
    setPlaying(true);
    let playback: AmplifiedPlayback | null = null;
    let over = false;
    const ended = () => {
      over = true;
      stop.current = () => undefined;
      setPlaying(false);
    };
    // Leaving the dialog ends the clip, also while it is still loading.
    stop.current = () => {
      playback?.stop();
      ended();
    };
    playAmplified(() => invoke('get_test_audio'), ended)
      .then((started) => {
        playback = started;
        if (over) started.stop();
      })
      .catch((error: unknown) => {
        console.error('[SpeedTest] Failed to play test audio:', error);
        ended();
      });
  };
  return { playing, play };
}

// The speech speed test at the foot of every speech body.
export function SpeedTest({
  providerId,
  models,
  currentModel,
  disabled = false,
  footer,
  saveForm,
}: {
  providerId: string;
  models: { id: string; name: string; recommended?: boolean }[];
  currentModel: string | undefined;
  disabled?: boolean;
  footer: string;
  // Saves the form and resolves the configuration as now saved.
  saveForm: () => Promise<AppConfig>;
}) {
  const playback = usePlayback();
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<SpeedResult | null>(null);
  const [error, setError] = useState('');
  const [choosing, setChoosing] = useState(false);

  const run = async (model: string | undefined) => {
    setChoosing(false);
    setResult(null);
    setError('');
    setRunning(true);
    try {
      const saved = await saveForm();
      const text = await invoke('test_asr_performance', { config: speedTestConfig(saved, providerId, model) });
      setResult(JSON.parse(text) as SpeedResult);
    } catch (failure) {
      setError(typeof failure === 'string' ? failure : failure instanceof Error ? errorText(failure) : t('providerDialog.unknownError'));
    } finally {
      setRunning(false);
    }
  };
  const start = () => {
    if (models.length > 1) setChoosing(true);
    else void run(models[0]?.id ?? currentModel);
  };
  const preselected = models.find((model) => model.id === currentModel)?.id ?? models.find((model) => model.recommended)?.id ?? models[0]?.id ?? null;

  return (
    <section className="speed-test">
      <header className="speed-test-header">
        <span className="setting-row-title">{t('providerDialog.speedTest')}</span>
        <button type="button" className="icon-button" title={playback.playing ? t('providerDialog.playing') : t('providerDialog.listen')}
          aria-label={playback.playing ? t('providerDialog.playing') : t('providerDialog.listen')} aria-disabled={playback.playing} onClick={playback.play}>
          ▶
        </button>
      </header>
      <button type="button" className="button-secondary" disabled={running || disabled} onClick={start}>
        {running ? t('providerDialog.testing') : t('providerDialog.runSpeedTest')}
      </button>
      {error && <p className="modal-error">{error}</p>}
      {result && (
        <div className="speed-result" role="status">
          <header className="speed-test-header">
            <strong>{t('providerDialog.speedTest')}</strong>
            <button type="button" className="modal-close" aria-label={t('common.close')} onClick={() => setResult(null)}>×</button>
          </header>
          <p>{t('settings.modelService.speedResult', { seconds: result.audio_duration_secs.toFixed(2) })}: {result.transcription_text}</p>
          <div className="speed-figure">
            <span>{t('providerDialog.recognitionTime')}</span>
            <strong>{result.transcription_time_secs.toFixed(2)}</strong>
            <span>{t('providerDialog.seconds')}</span>
          </div>
          <footer className="setting-row-hint">{footer}</footer>
        </div>
      )}
      {choosing && <SelectTestModelDialog models={models} preselected={preselected} onStart={(model) => void run(model)} onClose={() => setChoosing(false)} />}
    </section>
  );
}
