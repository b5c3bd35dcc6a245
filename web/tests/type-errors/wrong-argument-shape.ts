import { invoke } from '../../src/bridge/bridge';

// expect-error: the argument is `deviceId`, a text
void invoke('start_volume_monitoring', { device_id: 'default' });
