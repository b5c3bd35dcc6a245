import { invoke } from '../../src/bridge/bridge';

// expect-error: update_mouse_config needs the switch and the buttons
void invoke('update_mouse_config');
