import { invoke } from '../../src/bridge/bridge';

// expect-error: update_mouse_config has no such argument
void invoke('update_mouse_config', { enable: true, config: { enabled: true } });
