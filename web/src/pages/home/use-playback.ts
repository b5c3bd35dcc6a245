import { useCallback, useEffect, useRef, useState } from 'react';
import { playAmplified, type AmplifiedPlayback } from '../../audio/amplified-playback';
import { invoke } from '../../bridge/bridge';
import type { TranscriptionRecord } from '../../bridge/native.generated';

// One recording plays at a time; choosing the one playing stops it.
export function usePlayback() {
  const [playingId, setPlayingId] = useState<string | null>(null);
  const current = useRef<{ id: string; playback: AmplifiedPlayback | null } | null>(null);

  const stop = useCallback(() => {
    const playing = current.current;
    current.current = null;
    setPlayingId(null);
    playing?.playback?.stop();
  }, []);

  const toggle = useCallback(
    async (record: TranscriptionRecord) => {
      const wasPlaying = current.current?.id === record.id;
      stop();
      if (wasPlaying) return;
      const playing: { id: string; playback: AmplifiedPlayback | null } = { id: record.id, playback: null };
      current.current = playing;
      setPlayingId(record.id);
      try {
        playing.playback = await playAmplified(() => invoke('get_recording_audio', { audioFile: record.audio_file }), () => {
          if (current.current === playing) stop();
        });
        // Stopped while it was starting.
        if (current.current !== playing) playing.playback.stop();
      } catch (error) {
        console.error('[History] playback failed:', error);
        if (current.current === playing) stop();
      }
    },
    [stop],
  );

  useEffect(() => stop, [stop]);
  return { playingId, toggle, stop };
}
