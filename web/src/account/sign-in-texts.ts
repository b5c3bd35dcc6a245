import { t } from '../i18n/translate';

// The WeChat sign-in's frame address and the texts of its failures.

// Fits WeChat's QR-connect page into the dialog: no margins or scroll bars,
// only the QR code at 200 × 200 px.
const QR_STYLESHEET = [
  'body{margin:0;padding:0;overflow:hidden}',
  'body::-webkit-scrollbar{display:none}',
  '.impowerBox{padding:0;margin:0;text-align:center}',
  '.impowerBox .title,.impowerBox .info{display:none}',
  '.impowerBox .qrcode{width:200px;margin:0 auto;border:none}',
  '.impowerBox .qrcode img{width:200px;height:200px}',
].join('');

export function qrStylesheetDataUrl(): string {
  return `data:text/css;base64,${btoa(QR_STYLESHEET)}`;
}

// The authorisation address with the three parameters the embedded page
// needs; a fragment stays at the end.
export function qrFrameAddress(url: string): string {
  const hash = url.indexOf('#');
  const fragment = hash >= 0 ? url.slice(hash) : '';
  const address = new URL(hash >= 0 ? url.slice(0, hash) : url);
  address.searchParams.set('login_type', 'jssdk');
  address.searchParams.set('self_redirect', 'true');
  address.searchParams.set('href', qrStylesheetDataUrl());
  address.hash = '';
  return `${address.toString()}${fragment}`;
}

export function authorizeFailureText(error: unknown): string {
  return typeof error === 'string' ? error : t('membership.authorizeUrlFailed');
}

// A poll answered "failed" with this error code.
export function pollFailureText(code: string | null | undefined): string {
  return code === 'code_exchange_failed' ? t('membership.wechatLoginFailed') : t('membership.loginFailedLater');
}

export function exchangeFailureText(error: unknown): string {
  if (error === 'AUTH_EXPIRED' || error === 'NOT_LOGGED_IN') return t('membership.loginExpiredRescan');
  return typeof error === 'string' ? error : t('membership.loginFailedLater');
}
