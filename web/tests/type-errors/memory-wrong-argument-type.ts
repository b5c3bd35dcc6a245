import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of get_note has another type
void invoke('get_note', { id: 3 });
