import { listen } from '../../src/bridge/bridge';

// expect-error: the status is a text, not an object
void listen('recording-status-changed', ({ payload }) => payload.status);
