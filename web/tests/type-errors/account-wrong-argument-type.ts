import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of wechat_poll_login has another type
void invoke('wechat_poll_login', { state: 1 });
