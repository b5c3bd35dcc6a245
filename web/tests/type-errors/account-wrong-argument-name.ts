import { invoke } from '../../src/bridge/bridge';

// expect-error: wechat_poll_login has no such argument
void invoke('wechat_poll_login', { State: 's' });
