import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of retry_transcription has another type
void invoke('retry_transcription', { recordId: 1 });
