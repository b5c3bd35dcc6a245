import { invoke } from '../../src/bridge/bridge';

// expect-error: set_app_theme needs the theme
void invoke('set_app_theme');
