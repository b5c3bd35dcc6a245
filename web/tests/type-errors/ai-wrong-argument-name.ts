import { invoke } from '../../src/bridge/bridge';

// expect-error: list_openrouter_model_endpoints has no such argument
void invoke('list_openrouter_model_endpoints', { modelId: 'x' });
