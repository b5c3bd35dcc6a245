import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of update_mouse_config has another type
void invoke('update_mouse_config', { enabled: 'yes', config: { enabled: true } });
