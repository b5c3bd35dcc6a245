import { invoke } from '../../src/bridge/bridge';

// expect-error: get_note needs the note id
void invoke('get_note');
