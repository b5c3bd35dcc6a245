import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of toggle_skill has another type
void invoke('toggle_skill', { name: 's', scope: 'everywhere', enabled: true });
