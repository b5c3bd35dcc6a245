import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { TranscriptionRecord } from '../../bridge/native.generated';

const PLAYBACK_GAIN = 1.8;

interface Playback {
  audio: HTMLAudioElement;
  url: string;
  context: AudioContext | null;
}

// Recordings are quiet; they play louder through a gain stage where the web view has one.
function amplify(audio: HTMLAudioElement): AudioContext | null {
  if (typeof AudioContext === 'undefined') return null;
  const context = new AudioContext();
  const gain = context.createGain();
  gain.gain.value = PLAYBACK_GAIN;
  context.createMediaElementSource(audio).connect(gain).connect(context.destination);
  return context;
}

// One recording plays at a time; choosing the one playing stops it.
export function usePlayback() {
  const [playingId, setPlayingId] = useState<string | null>(null);
  const current = useRef<Playback | null>(null);

  const stop = useCallback(() => {
    const playback = current.current;
    current.current = null;
    setPlayingId(null);
    if (!playback) return;
    playback.audio.pause();
    void playback.context?.close();
    URL.revokeObjectURL(playback.url);
  }, []);

  const toggle = useCallback(
    async (record: TranscriptionRecord) => {
      const wasPlaying = current.current !== null && playingId === record.id;
      stop();
      if (wasPlaying) return;
      try {
        const bytes = await invoke('get_recording_audio', { audioFile: record.audio_file });
        const url = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: 'audio/wav' }));
        const audio = new Audio(url);
        const playback: Playback = { audio, url, context: amplify(audio) };
        current.current = playback;
        const ended = () => {
          if (current.current === playback) stop();
        };
        audio.addEventListener('ended', ended);
        audio.addEventListener('error', ended);
        setPlayingId(record.id);
        await audio.play();
      } catch (error) {
        console.error('[History] playback failed:', error);
        stop();
      }
    },
    [playingId, stop],
  );

  useEffect(() => stop, [stop]);
  return { playingId, toggle, stop };
}
