import { invoke } from '../../src/bridge/bridge';

// expect-error: retry_transcription needs retry_transcription needs its record id
void invoke('retry_transcription');
