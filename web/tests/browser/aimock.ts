import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const LLMOCK = join(__dirname, '../../../tests/peers/node_modules/.bin/llmock');

// @copilotkit/aimock on a free 127.0.0.1 port, serving the given fixtures.
export class Aimock {
  private constructor(
    private readonly child: ChildProcess,
    private readonly folder: string,
    readonly baseUrl: string,
  ) {}

  static async start(fixtures: unknown[]): Promise<Aimock> {
    const folder = mkdtempSync(join(tmpdir(), 'orvane-aimock-'));
    writeFileSync(join(folder, 'fixtures.json'), JSON.stringify({ fixtures }));
    const child = spawn(LLMOCK, ['-p', '0', '-h', '127.0.0.1', '-f', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
    const baseUrl = await new Promise<string>((resolve, reject) => {
      createInterface({ input: child.stdout as NodeJS.ReadableStream }).on('line', (line) => {
        const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
        if (match) resolve(match[1] as string);
      });
      child.on('exit', (code) => reject(new Error(`aimock exited with ${code}`)));
    });
    return new Aimock(child, folder, baseUrl);
  }

  // The requests aimock answered, oldest first.
  async journal(): Promise<{ path: string; body: { messages?: { role: string }[] } }[]> {
    return (await (await fetch(`${this.baseUrl}/__aimock/journal`)).json()) as { path: string; body: { messages?: { role: string }[] } }[];
  }

  async stop(): Promise<void> {
    if (this.child.exitCode === null) {
      const exited = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.kill();
      await exited;
    }
    rmSync(this.folder, { recursive: true, force: true });
  }
}
