import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of log_frontend_config_event has another type
void invoke('log_frontend_config_event', { source: 'page', event: false });
