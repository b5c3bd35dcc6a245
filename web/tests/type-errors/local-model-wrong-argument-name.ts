import { invoke } from '../../src/bridge/bridge';

// expect-error: start_model_download has no such argument
void invoke('start_model_download', { model_type: 'sensevoice-small' });
