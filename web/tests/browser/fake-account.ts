import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

// A stand-in of the account service's WeChat sign-in on 127.0.0.1: the
// authorize answer points at its own QR page (a stand-in of WeChat's page
// with the class names the dialog's stylesheet targets), polls answer from a
// script the test sets, the exchange gives a token and the profile names the user.
export class FakeAccountService {
  polls: unknown[] = [];
  readonly requests: string[] = [];
  private readonly server: Server;
  private constructor(server: Server) {
    this.server = server;
  }

  static async start(): Promise<FakeAccountService> {
    const fake: FakeAccountService = new FakeAccountService(createServer((request, response) => fake.answer(request, response)));
    await new Promise<void>((resolve) => fake.server.listen(0, '127.0.0.1', resolve));
    return fake;
  }

  get base(): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  // What the QR page was asked with (its query), once it was loaded.
  qrQueries(): URLSearchParams[] {
    return this.requests.filter((target) => target.startsWith('/qr')).map((target) => new URL(target, this.base).searchParams);
  }

  count(path: string): number {
    return this.requests.filter((target) => target.split('?')[0] === path).length;
  }

  private answer(request: IncomingMessage, response: ServerResponse): void {
    const target = request.url ?? '/';
    this.requests.push(target);
    const path = target.split('?')[0];
    const json = (body: unknown, status = 200) => {
      response.writeHead(status, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(body));
    };
    if (path === '/auth/wechat/authorize') {
      return json({ url: `${this.base}/qr?appid=wx1#wechat_redirect`, state: `state-${this.count(path)}` });
    }
    if (path === '/auth/wechat/poll') return json(this.polls.shift() ?? { status: 'pending' });
    if (path === '/auth/wechat/exchange') return json({ token: 'token-1', user: { id: 'user-1' } });
    if (path === '/auth/me') return json({ user: { id: 'user-1', displayName: '微信用户', avatarUrl: null } });
    if (path === '/qr') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      return void response.end(`<!doctype html><html><head><link rel="stylesheet" href="${new URL(target, this.base).searchParams.get('href') ?? ''}"></head>
<body><div class="impowerBox"><div class="title">微信登录</div><div class="qrcode"><img alt="QR" src="data:image/svg+xml;base64,${btoa(QR_SVG)}"></div><div class="info">请使用微信扫描二维码登录</div></div></body></html>`);
    }
    json({ error: 'not found' }, 404);
  }

  async stop(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

// A stand-in QR code: a few black squares.
const QR_SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 7 7"><rect width="7" height="7" fill="#fff"/>'
  + '<path d="M0 0h3v3H0zM4 0h3v3H4zM0 4h3v3H0zM4 4h1v1H4zM6 6h1v1H6zM5 5h1v1H5z" fill="#000"/></svg>';
