import { invoke } from '../../src/bridge/bridge';

// expect-error: set_app_theme has no such argument
void invoke('set_app_theme', { colour: 'dark' });
