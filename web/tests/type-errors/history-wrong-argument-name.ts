import { invoke } from '../../src/bridge/bridge';

// expect-error: get_recording_audio has no such argument
void invoke('get_recording_audio', { audio_file: 'a.wav' });
