import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SignInDialog } from '../../src/account/SignInDialog';
import { exchangeFailureText, pollFailureText, qrFrameAddress, qrStylesheetDataUrl } from '../../src/account/sign-in-texts';
import { FakeNative, settle } from './fake-transport';

const CSS = encodeURIComponent(qrStylesheetDataUrl());

describe('QR frame address', () => {
  it.each([
    ['https://open.example/qrconnect', `https://open.example/qrconnect?login_type=jssdk&self_redirect=true&href=${CSS}`],
    ['https://open.example/qrconnect?appid=wx1&login_type=web', `https://open.example/qrconnect?appid=wx1&login_type=jssdk&self_redirect=true&href=${CSS}`],
    ['https://open.example/qrconnect?appid=wx1#wechat_redirect', `https://open.example/qrconnect?appid=wx1&login_type=jssdk&self_redirect=true&href=${CSS}#wechat_redirect`],
    ['https://open.example/qrconnect#a#b', `https://open.example/qrconnect?login_type=jssdk&self_redirect=true&href=${CSS}#a#b`],
  ])('%s', (url, framed) => {
    expect(qrFrameAddress(url).replace(/\+/g, '%20')).toBe(framed.replace(/\+/g, '%20'));
  });

  it('carries the stylesheet that hides all but the QR code', () => {
    const css = atob(qrStylesheetDataUrl().replace('data:text/css;base64,', ''));
    expect(css).toContain('.impowerBox .title,.impowerBox .info{display:none}');
    expect(css).toContain('.impowerBox .qrcode img{width:200px;height:200px}');
  });
});

describe('sign-in failure texts', () => {
  it.each([
    ['AUTH_EXPIRED', '登录已过期，请重新扫码登录'],
    ['NOT_LOGGED_IN', '登录已过期，请重新扫码登录'],
    ['账号服务暂时不可用', '账号服务暂时不可用'],
    [{ code: 500 }, '登录失败，请稍后重试'],
  ])('the exchange failing with %j shows %s', (error, text) => {
    expect(exchangeFailureText(error)).toBe(text);
  });
  it.each([['code_exchange_failed', '微信登录失败，请重试'], ['user_create_failed', '登录失败，请稍后重试'], [null, '登录失败，请稍后重试']])(
    'a failed poll with %j shows %s', (code, text) => {
      expect(pollFailureText(code)).toBe(text);
    });
});

describe('sign-in dialog', () => {
  let native: FakeNative;
  beforeEach(() => {
    vi.useFakeTimers();
    native = new FakeNative('main').on('wechat_get_authorize_url', () => ({ url: 'https://open.example/qr', state: 's1' }));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('keeps polling through network failures and gives the QR code up after 300 s', async () => {
    let polls = 0;
    native.on('wechat_poll_login', () => {
      polls += 1;
      if (polls % 2 === 0) throw new Error('network down');
      return { status: 'pending' };
    });
    render(<SignInDialog onClose={() => undefined} onLoginSuccess={() => undefined} />);
    await act(() => settle(10));
    expect(screen.getByTitle('打开微信，扫一扫登录').getAttribute('src')).toContain('login_type=jssdk');
    await act(() => vi.advanceTimersByTimeAsync(299_000));
    expect(polls).toBe(300);
    expect(screen.queryByText('登录已过期，请重试')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(screen.getByText('登录已过期，请重试')).toBeTruthy();
    expect(screen.queryByTitle('打开微信，扫一扫登录')).toBeNull();
    const stopped = polls;
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(polls).toBe(stopped);
    expect(native.callsOf('wechat_poll_login')[0]).toEqual({ state: 's1' });

    // Retry asks for a new address.
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await act(() => settle(10));
    expect(native.callsOf('wechat_get_authorize_url')).toHaveLength(2);
  });

  it('exchanges the code and hands the user over; closed during the exchange, it hands over nothing', async () => {
    let exchange: (value: unknown) => void = () => undefined;
    native
      .on('wechat_poll_login', () => ({ status: 'completed', code: 'code-1' }))
      .on('login_with_wechat_code', () => new Promise((resolve) => (exchange = resolve)));
    const succeeded = vi.fn();
    const view = render(<SignInDialog onClose={() => undefined} onLoginSuccess={succeeded} />);
    await act(() => settle(10));
    expect(screen.getByText('正在登录...')).toBeTruthy();
    expect(native.callsOf('login_with_wechat_code')).toEqual([{ code: 'code-1' }]);
    view.unmount();
    exchange({ user: { id: 'u1', displayName: 'Wei', avatarUrl: null } });
    await act(() => settle(10));
    expect(succeeded).not.toHaveBeenCalled();

    render(<SignInDialog onClose={() => undefined} onLoginSuccess={succeeded} />);
    await act(() => settle(10));
    exchange({ user: { id: 'u1', displayName: 'Wei', avatarUrl: null } });
    await act(() => settle(10));
    expect(succeeded).toHaveBeenCalledWith({ user: { id: 'u1', displayName: 'Wei', avatarUrl: undefined } });
  });

  it.each([
    [{ status: 'failed', error: 'code_exchange_failed' }, '微信登录失败，请重试'],
    [{ status: 'not_found' }, '登录已过期，请重试'],
  ])('ends a poll answered %j with its text and the retry button', async (answer, text) => {
    native.on('wechat_poll_login', () => answer);
    render(<SignInDialog onClose={() => undefined} onLoginSuccess={() => undefined} />);
    await act(() => settle(10));
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByRole('button', { name: '重试' })).toBeTruthy();
  });
});
