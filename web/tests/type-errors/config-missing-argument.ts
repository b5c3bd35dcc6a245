import { invoke } from '../../src/bridge/bridge';

// expect-error: log_frontend_config_event needs the source and the event
void invoke('log_frontend_config_event');
