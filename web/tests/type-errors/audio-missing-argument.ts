import { invoke } from '../../src/bridge/bridge';

// expect-error: start_volume_monitoring needs the device id
void invoke('start_volume_monitoring');
