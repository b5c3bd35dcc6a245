import { invoke } from '../../src/bridge/bridge';

// expect-error: get_note has no such argument
void invoke('get_note', { noteId: 'n1' });
