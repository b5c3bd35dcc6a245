import { invoke } from '../../src/bridge/bridge';

// expect-error: list_openrouter_model_endpoints needs the model
void invoke('list_openrouter_model_endpoints');
