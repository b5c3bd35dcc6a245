import { invoke } from '../../src/bridge/bridge';

// expect-error: toggle_skill needs the name, scope and switch
void invoke('toggle_skill');
