import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of start_volume_monitoring has another type
void invoke('start_volume_monitoring', { deviceId: 42 });
