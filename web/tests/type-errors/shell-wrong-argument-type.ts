import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of set_app_theme has another type
void invoke('set_app_theme', { theme: 1 });
