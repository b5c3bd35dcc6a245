import { invoke } from '../../src/bridge/bridge';

// expect-error: get_recording_audio needs the audio file
void invoke('get_recording_audio');
