// Recordings and the speed test's clip are quiet: the pages play them louder
// through the web view's audio graph, or plainly where it has none.
const GAIN = 1.8;
// How often the end of the sound is looked for once the graph has rendered it.
const HEARD_POLL_MS = 50;

export interface AmplifiedPlayback {
  // Ends the sound now; `onEnd` is not called.
  stop: () => void;
}

// The graph renders ahead of what the sound device plays: the sound is
// heard to its end once the device's output clock has passed it.
function heard(context: AudioContext, endsAt: number): boolean {
  const output = 'getOutputTimestamp' in context ? context.getOutputTimestamp().contextTime : undefined;
  if (typeof output === 'number' && output > 0) return output >= endsAt;
  return context.currentTime >= endsAt + context.baseLatency + (context.outputLatency || 0);
}

async function playThroughGraph(bytes: ArrayBuffer, onEnd: () => void): Promise<AmplifiedPlayback> {
  const context = new AudioContext();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let released = false;
  // Closing the context releases its sound-server stream.
  const release = () => {
    if (released) return;
    released = true;
    clearTimeout(timer);
    void context.close().catch(() => undefined);
  };
  try {
    const source = context.createBufferSource();
    source.buffer = await context.decodeAudioData(bytes);
    const gain = context.createGain();
    gain.gain.value = GAIN;
    source.connect(gain).connect(context.destination);
    await context.resume();
    const endsAt = context.currentTime + source.buffer.duration;
    source.onended = () => {
      const waitUntilHeard = () => {
        if (released) return;
        if (!heard(context, endsAt)) {
          timer = setTimeout(waitUntilHeard, HEARD_POLL_MS);
          return;
        }
        release();
        onEnd();
      };
      waitUntilHeard();
    };
    source.start();
  } catch (error) {
    release();
    throw error;
  }
  return { stop: release };
}

async function playPlainly(bytes: ArrayBuffer, onEnd: () => void): Promise<AmplifiedPlayback> {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
  const audio = new Audio(url);
  let released = false;
  // Emptying the element lets the web view drop its player and stream.
  const release = () => {
    if (released) return;
    released = true;
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
    URL.revokeObjectURL(url);
  };
  const ended = () => {
    if (released) return;
    release();
    onEnd();
  };
  audio.addEventListener('ended', ended);
  audio.addEventListener('error', ended);
  try {
    await audio.play();
  } catch (error) {
    release();
    throw error;
  }
  return { stop: release };
}

// Plays the bytes of a WAV file to their end, then calls `onEnd` (also when
// the sound fails while playing). Rejects when it cannot start.
export function playAmplified(bytes: ArrayLike<number> | ArrayBuffer, onEnd: () => void): Promise<AmplifiedPlayback> {
  const copy = new Uint8Array(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes).buffer;
  return typeof AudioContext === 'undefined' ? playPlainly(copy, onEnd) : playThroughGraph(copy, onEnd);
}
