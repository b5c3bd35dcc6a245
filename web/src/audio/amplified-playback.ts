// Recordings and the speed test's clip are quiet: the pages play them louder
// through the web view's audio graph, or plainly where it has none.
const GAIN = 1.8;
// The context renders ahead of the sound server's buffer (PulseAudio's
// default is a fifth of a second): the sound ends on this much silence, so
// that the device has played the last samples when the context is closed.
const DRAIN_S = 0.3;

export interface AmplifiedPlayback {
  // Ends the sound now; `onEnd` is not called.
  stop: () => void;
}

function withTrailingSilence(context: AudioContext, audio: AudioBuffer, seconds: number): AudioBuffer {
  const padded = context.createBuffer(audio.numberOfChannels, audio.length + Math.ceil(seconds * audio.sampleRate), audio.sampleRate);
  for (let channel = 0; channel < audio.numberOfChannels; channel++) padded.copyToChannel(audio.getChannelData(channel), channel);
  return padded;
}

// The context starts at once, while the user's press still counts, and plays
// once the bytes are loaded.
async function playThroughGraph(load: () => Promise<ArrayBuffer>, onEnd: () => void): Promise<AmplifiedPlayback> {
  const context = new AudioContext();
  let released = false;
  const stopped = () => released;
  // Closing the context releases its sound-server stream.
  const release = () => {
    if (released) return;
    released = true;
    void context.close().catch(() => undefined);
  };
  const playback = { stop: release };
  void context.resume().catch(() => undefined);
  try {
    const decoded = await context.decodeAudioData(await load());
    if (stopped()) return playback;
    const source = context.createBufferSource();
    source.buffer = withTrailingSilence(context, decoded, DRAIN_S);
    const gain = context.createGain();
    gain.gain.value = GAIN;
    source.connect(gain).connect(context.destination);
    source.onended = () => {
      if (stopped()) return;
      release();
      onEnd();
    };
    source.start();
  } catch (error) {
    release();
    throw error;
  }
  return playback;
}

async function playPlainly(load: () => Promise<ArrayBuffer>, onEnd: () => void): Promise<AmplifiedPlayback> {
  const url = URL.createObjectURL(new Blob([await load()], { type: 'audio/wav' }));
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

// Plays a WAV file to its end, then calls `onEnd`; `load` gives its bytes.
// Called from the user's press, before anything is awaited. Rejects when it cannot start.
export function playAmplified(load: () => Promise<ArrayLike<number>>, onEnd: () => void): Promise<AmplifiedPlayback> {
  const bytes = async () => new Uint8Array(await load()).buffer;
  return typeof AudioContext === 'undefined' ? playPlainly(bytes, onEnd) : playThroughGraph(bytes, onEnd);
}
