import { invoke } from '../../src/bridge/bridge';

// expect-error: a command the native table does not have
void invoke('get_confg');
