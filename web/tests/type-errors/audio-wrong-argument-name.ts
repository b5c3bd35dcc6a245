import { invoke } from '../../src/bridge/bridge';

// expect-error: start_volume_monitoring has no such argument
void invoke('start_volume_monitoring', { device_id: 'default' });
