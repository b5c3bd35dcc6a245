import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of list_openrouter_model_endpoints has another type
void invoke('list_openrouter_model_endpoints', { model: ['x'] });
