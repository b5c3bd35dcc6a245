import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

// A stand-in Codex program on a PATH of its own: "--version", the app-server's
// handshake, the account (signed in while a file "signed-in" exists beside it),
// a device-code sign-in that completes once the test approves it, sign-out, and
// a model test whose turn fails for the model "broken-model".
const PROGRAM = String.raw`#!/usr/bin/env node
const fs = require('fs');
const path = require('path');
const dir = __dirname;
const args = process.argv.slice(2);
if (args[0] === '--version') { console.log('codex-cli 0.177.3'); process.exit(0); }
if (args.includes('--help')) process.exit(0);
const signedIn = path.join(dir, 'signed-in');
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
let model = '';
let buffer = '';
process.stdin.on('data', (chunk) => {
  buffer += chunk;
  let newline;
  while ((newline = buffer.indexOf('\n')) >= 0) {
    const line = buffer.slice(0, newline);
    buffer = buffer.slice(newline + 1);
    if (line.trim()) answer(JSON.parse(line));
  }
});
function account() {
  return fs.existsSync(signedIn)
    ? { account: { type: 'chatgpt', email: 'me@example.org', planType: 'pro' }, requiresOpenaiAuth: true }
    : { account: null, requiresOpenaiAuth: true };
}
function answer(request) {
  if (request.id === undefined || request.method === undefined) return;
  const reply = (result) => send({ id: request.id, result });
  switch (request.method) {
    case 'account/read': return reply(account());
    case 'account/logout': fs.rmSync(signedIn, { force: true }); return reply({});
    case 'account/login/start': {
      reply({ type: 'chatgptDeviceCode', loginId: 'L1', verificationUrl: 'https://auth.example/device', userCode: 'ABCD-1234' });
      const waiting = setInterval(() => {
        if (!fs.existsSync(path.join(dir, 'approve'))) return;
        clearInterval(waiting);
        fs.writeFileSync(signedIn, '');
        send({ method: 'account/login/completed', params: { loginId: 'L1', success: true } });
      }, 50);
      return;
    }
    case 'config/read': return reply({ config: {}, layers: [] });
    case 'thread/start': model = request.params.model; return reply({ thread: { id: 'T' } });
    case 'turn/start':
      reply({ turn: { id: 'U' } });
      return send({ method: 'turn/completed', params: { threadId: 'T', turn: { id: 'U', status: model === 'broken-model' ? 'failed' : 'completed' } } });
    default: return reply({});
  }
}
`;

export class FakeCodex {
  readonly folder = mkdtempSync(join(tmpdir(), 'orvane-codex-'));

  constructor() {
    writeFileSync(join(this.folder, 'codex'), PROGRAM);
    chmodSync(join(this.folder, 'codex'), 0o755);
  }

  // The host's environment: this program is the only codex on its PATH, beside
  // the Node that runs it (the machine may have none of its own).
  env(): Record<string, string> {
    return { PATH: `${this.folder}:${dirname(process.execPath)}:/usr/bin:/bin` };
  }

  approveSignIn(): void {
    writeFileSync(join(this.folder, 'approve'), '');
  }

  get signedIn(): boolean {
    return existsSync(join(this.folder, 'signed-in'));
  }

  remove(): void {
    rmSync(this.folder, { recursive: true, force: true });
  }
}

// A PATH without any Codex program.
export function noCodexEnv(): Record<string, string> {
  const empty = mkdtempSync(join(tmpdir(), 'orvane-no-codex-'));
  return { PATH: `${empty}:/usr/bin:/bin` };
}
