import { invoke } from '../../src/bridge/bridge';

// expect-error: wechat_poll_login needs the login state
void invoke('wechat_poll_login');
