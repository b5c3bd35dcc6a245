import { invoke } from '../../src/bridge/bridge';

// expect-error: retry_transcription has no such argument
void invoke('retry_transcription', { record_id: 'r1' });
