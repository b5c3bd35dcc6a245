import { invoke } from '../../src/bridge/bridge';

// expect-error: toggle_skill has no such argument
void invoke('toggle_skill', { name: 's', scope: 'voice_input', enable: true });
