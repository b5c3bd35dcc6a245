import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of start_model_download has another type
void invoke('start_model_download', { modelType: 42 });
