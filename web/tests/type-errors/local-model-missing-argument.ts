import { invoke } from '../../src/bridge/bridge';

// expect-error: check_language_model_status needs the language
void invoke('check_language_model_status');
