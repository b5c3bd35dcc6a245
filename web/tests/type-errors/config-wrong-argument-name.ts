import { invoke } from '../../src/bridge/bridge';

// expect-error: log_frontend_config_event has no such argument
void invoke('log_frontend_config_event', { source: 'page', name: 'saved' });
