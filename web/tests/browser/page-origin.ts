import { createServer, request, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

// A fixed origin on 127.0.0.1 for the pages that a test file shares, in front
// of the end-to-end host of the test that runs: each test still has a host
// process and a configuration folder of its own, and the pages keep their
// loaded bundle when the next test's host takes over. The pages' event
// streams stay open across the change; each is joined to the new host's.
export class PageOrigin {
  private target = '';
  private readonly streams = new Set<EventStream>();
  private readonly server = createServer((incoming, outgoing) => this.serve(incoming, outgoing));
  private port = 0;

  static async start(): Promise<PageOrigin> {
    const started = new PageOrigin();
    await new Promise<void>((resolve) => started.server.listen(0, '127.0.0.1', resolve));
    started.port = (started.server.address() as AddressInfo).port;
    return started;
  }

  get origin(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  // Sends the pages to `hostOrigin` from now on; resolves once every open event
  // stream hears the new host, so that nothing it sends after this is missed.
  async serveFrom(hostOrigin: string): Promise<void> {
    this.target = hostOrigin;
    await Promise.all([...this.streams].map((stream) => stream.join(hostOrigin)));
  }

  async stop(): Promise<void> {
    for (const stream of this.streams) stream.close();
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }

  private serve(incoming: IncomingMessage, outgoing: ServerResponse): void {
    if (incoming.url?.startsWith('/__orvane/events')) {
      const stream = new EventStream(incoming.url, outgoing);
      this.streams.add(stream);
      outgoing.on('close', () => {
        stream.close();
        this.streams.delete(stream);
      });
      // The page counts its stream as open once the host's answer is there.
      stream.join(this.target).catch(() => outgoing.destroy());
      return;
    }
    const forwarded = request(`${this.target}${incoming.url ?? '/'}`, { method: incoming.method, headers: incoming.headers }, (answer) => {
      outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(outgoing);
    });
    // A host that stopped while a page still called it: the call fails as it would on a closed host.
    forwarded.on('error', () => outgoing.destroy());
    incoming.pipe(forwarded);
  }
}

// One page's event stream: kept open towards the page, fed by the current host.
class EventStream {
  private upstream: IncomingMessage | undefined;
  private opened = false;

  constructor(
    private readonly url: string,
    private readonly page: ServerResponse,
  ) {}

  join(hostOrigin: string): Promise<void> {
    this.upstream?.destroy();
    this.upstream = undefined;
    return new Promise((resolve, reject) => {
      const asked = request(`${hostOrigin}${this.url}`, (answer) => {
        this.upstream = answer;
        if (!this.opened) {
          this.opened = true;
          this.page.writeHead(answer.statusCode ?? 502, answer.headers);
          this.page.flushHeaders();
        }
        answer.on('data', (chunk: Buffer) => this.page.write(chunk));
        // The host's end is not the page's: the next host takes the stream over.
        answer.on('error', () => undefined);
        resolve();
      });
      asked.on('error', reject);
      asked.end();
    });
  }

  close(): void {
    this.upstream?.destroy();
    this.page.end();
  }
}
