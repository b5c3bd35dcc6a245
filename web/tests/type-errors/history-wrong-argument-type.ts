import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of get_recording_audio has another type
void invoke('get_recording_audio', { audioFile: 7 });
