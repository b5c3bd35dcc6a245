import { spawn, type ChildProcess } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { PageOrigin } from './page-origin';
import { scaled } from './time-scale';

interface HostState {
  restarts: number;
  exits: number;
  calls: { window: string; command: string }[];
  // The calls the native side has answered, in that order.
  answered: { window: string; command: string }[];
  clipboard: string[];
  // What the opener was asked to open: "url https://...", "path /...".
  opened: string[];
}

interface HostWindow {
  visible: boolean;
  size: [number, number];
  requests: string[];
}

// One end-to-end host process with its own configuration folder.
export class Host {
  // Where the pages load from: the host itself, or the fixed origin of the pages a test file shares.
  private pagesOrigin: string | undefined;

  private constructor(
    private readonly process: ChildProcess,
    private readonly configBase: string,
    // The host's own address, which its test controls use.
    readonly address: string,
  ) {}

  get origin(): string {
    return this.pagesOrigin ?? this.address;
  }

  servePagesFrom(origin: string): void {
    this.pagesOrigin = origin;
  }

  // `configJson`: the text of config.json before start-up (none: first run).
  // `localModel`: the local speech model is installed (the tests' stand-in).
  // `history`: the records of transcriptions.json before start-up.
  // `files`: more files of the configuration folder (recordings), by relative path.
  // `loginToken`: the account's token is in the credential store, as after an earlier sign-in.
  // `env`: more environment variables of the host process (PATH to a fake program).
  // `accountService`: the base address of a stand-in of the account service.
  // `desktopApps`: the installed applications are the desktop entries of XDG_DATA_DIRS (set it in `env`).
  static async start(
    configJson?: string,
    {
      localModel = false,
      history,
      files = {},
      loginToken,
      env = {},
      accountService,
      desktopApps = false,
    }: {
      localModel?: boolean; history?: unknown[]; files?: Record<string, Buffer>; loginToken?: string; env?: Record<string, string>;
      accountService?: string; desktopApps?: boolean;
    } = {},
  ): Promise<Host> {
    const configBase = mkdtempSync(join(tmpdir(), 'orvane-e2e-'));
    mkdirSync(join(configBase, 'Orvane'), { recursive: true, mode: 0o700 });
    if (configJson !== undefined) {
      writeFileSync(join(configBase, 'Orvane', 'config.json'), configJson, { mode: 0o600 });
    }
    if (history !== undefined) {
      writeFileSync(join(configBase, 'Orvane', 'transcriptions.json'), JSON.stringify({ version: '1.0', records: history }), { mode: 0o600 });
    }
    for (const [path, bytes] of Object.entries(files)) {
      mkdirSync(dirname(join(configBase, 'Orvane', path)), { recursive: true });
      writeFileSync(join(configBase, 'Orvane', path), bytes);
    }
    if (localModel) cpSync(LOCAL_MODEL, join(configBase, 'Orvane', 'models', 'sensevoice-small'), { recursive: true });
    const flags = [...(loginToken === undefined ? [] : ['--stored-login-token', loginToken]), ...(accountService ? ['--account-service', accountService] : []),
      ...(desktopApps ? ['--desktop-apps'] : [])];
    return Host.launch(configBase, flags, env);
  }

  private static async launch(configBase: string, extraArguments: string[] = [], env: Record<string, string> = {}): Promise<Host> {
    const executable = process.env.ORVANE_E2E_HOST;
    if (!executable) throw new Error('ORVANE_E2E_HOST names the end-to-end host executable');
    const child = spawn(executable, ['--config-base', configBase, ...extraArguments], {
      stdio: ['pipe', 'pipe', 'inherit'],
      env: { ...process.env, ...env },
    });
    const origin = await new Promise<string>((resolve, reject) => {
      const lines = createInterface({ input: child.stdout as NodeJS.ReadableStream });
      lines.on('line', (line) => {
        const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
        if (match) resolve(match[1] as string);
      });
      child.on('exit', (code) => reject(new Error(`the host exited with ${code}`)));
    });
    return new Host(child, configBase, origin);
  }

  // The application restarted: a new process on the same configuration folder.
  async restart(): Promise<Host> {
    await this.exit();
    return Host.launch(this.configBase);
  }

  async emit(event: string, payload?: unknown, window?: string): Promise<void> {
    const query = new URLSearchParams({ event, ...(window ? { window } : {}) });
    const response = await fetch(`${this.address}/__test/emit?${query}`, {
      method: 'POST',
      body: payload === undefined ? '' : JSON.stringify(payload),
    });
    if (!response.ok) throw new Error(`emit ${event} failed: ${await response.text()}`);
  }

  private async control(path: string, query: Record<string, string>): Promise<void> {
    const response = await fetch(`${this.address}/__test/${path}?${new URLSearchParams(query)}`, { method: 'POST' });
    if (!response.ok) throw new Error(`${path} failed: ${await response.text()}`);
  }

  // The user presses the configured hotkey briefly: its keys go down, then up.
  async pressHotkey(): Promise<void> {
    await this.control('hotkey', { action: 'press' });
    await this.control('hotkey', { action: 'release' });
  }

  async microphone(setting: { level?: number; plugged?: boolean }): Promise<void> {
    const query: Record<string, string> = {};
    if (setting.level !== undefined) query.level = String(setting.level);
    if (setting.plugged !== undefined) query.plugged = String(setting.plugged);
    await this.control('microphone', query);
  }

  // Time passes on the host's virtual clock: its timers fire, the microphone plays on.
  async advance(ms: number): Promise<void> {
    await this.control('advance', { ms: String(ms) });
  }

  // Lets time pass in small steps until `done` holds: the timer it waits for
  // may be set only after other asynchronous work, so one jump may come too early.
  // That work takes real time too (files checked, the page redrawn), so a loaded
  // machine gets at least half a minute of it before the wait gives up.
  async advanceUntil(done: () => Promise<boolean>, stepMs = 50): Promise<void> {
    const startedAt = Date.now();
    for (let waited = 0; !(await done()); waited += stepMs) {
      if (waited > 60_000 && Date.now() - startedAt > 30_000) {
        throw new Error('still not done after a minute of virtual time');
      }
      await this.advance(stepMs);
    }
  }

  // Calls of `command` wait without an answer until it is released.
  async hold(command: string): Promise<void> {
    await this.control('hold', { command });
  }

  async release(command: string): Promise<void> {
    await this.control('release', { command });
  }

  // The fake cloud services of the host: a Volcengine speech service and a language model.
  async services(): Promise<{ volcengine: string; llm: string }> {
    const response = await fetch(`${this.address}/__test/services`, { method: 'POST' });
    if (!response.ok) throw new Error(`services failed: ${await response.text()}`);
    return (await response.json()) as { volcengine: string; llm: string };
  }

  // The local model downloads from the host's loopback server, which holds after the first quarter.
  async modelServer(release = false): Promise<void> {
    await this.control('model-server', release ? { release: 'true' } : {});
  }

  // A command as the main window would call it.
  async invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const response = await fetch(`${this.address}/__orvane/invoke?window=main&cmd=${encodeURIComponent(command)}`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(args),
    });
    const reply = (await response.json()) as { ok: boolean; value: unknown };
    if (!reply.ok) throw new Error(`${command} failed: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  async state(): Promise<HostState> {
    return (await (await fetch(`${this.address}/__test/state`)).json()) as HostState;
  }

  async windows(): Promise<Record<string, HostWindow | undefined>> {
    return (await (await fetch(`${this.address}/__test/windows`)).json()) as Record<string, HostWindow | undefined>;
  }

  private async exit(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const exited = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.stdin?.end();
    await exited;
  }

  // A file of the configuration folder, or null when there is none.
  file(path: string): string | null {
    try {
      return readFileSync(join(this.configBase, 'Orvane', path), 'utf8');
    } catch {
      return null;
    }
  }

  // The bytes of a file of the configuration folder.
  bytes(path: string): Buffer {
    return readFileSync(join(this.configBase, 'Orvane', path));
  }

  exists(path: string): boolean {
    return existsSync(join(this.configBase, 'Orvane', path));
  }

  // A file of the configuration folder changed from outside the application.
  writeFile(path: string, text: string): void {
    mkdirSync(dirname(join(this.configBase, 'Orvane', path)), { recursive: true });
    writeFileSync(join(this.configBase, 'Orvane', path), text);
  }

  // File writes of the application are refused with "Permission denied" while active.
  async refuseWrites(active: boolean): Promise<void> {
    await this.control('write-fault', { active: String(active) });
  }

  // The text of config.json as the application stored it.
  configFile(): string {
    return readFileSync(join(this.configBase, 'Orvane', 'config.json'), 'utf8');
  }

  async stop(): Promise<void> {
    await this.exit();
    rmSync(this.configBase, { recursive: true, force: true });
  }
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.ORVANE_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-dev-shm-usage'],
  });
}

// Window sizes of the five pages.
const WINDOW_SIZES: Record<string, { width: number; height: number }> = {
  'index.html': { width: 1200, height: 780 },
  'overlay.html': { width: 160, height: 70 },
  'tray-menu.html': { width: 160, height: 88 },
  'notification.html': { width: 420, height: 200 },
  'agent-log.html': { width: 360, height: 320 },
};

// Opens a page of the host and waits until its bridge listens for events.
export async function openPage(context: BrowserContext, host: Host, file: string, height?: number): Promise<Page> {
  const page = await context.newPage();
  await loadPage(page, host, file, height);
  return page;
}

async function loadPage(page: Page, host: Host, file: string, height?: number): Promise<void> {
  const size = WINDOW_SIZES[file] ?? { width: 800, height: 600 };
  await page.setViewportSize({ width: size.width, height: height ?? size.height });
  const events = page.waitForResponse((response) => response.url().includes('/__orvane/events'));
  await page.goto(`${host.origin}/${file}`);
  await events;
}

// The main window of a profile that has been through onboarding and seen the news.
export async function openFrame(context: BrowserContext, host: Host): Promise<Page> {
  await context.addInitScript(() => {
    localStorage.setItem('hasCompletedOnboarding', 'true');
    localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true');
  });
  return openPage(context, host, 'index.html');
}

// The stand-in for the local speech model that the C++ tests use too.
const LOCAL_MODEL = join(__dirname, '../../../tests/fixtures/onnx/sensevoice-small');

export const ARTEFACTS = join(__dirname, '../../test-results');

// Waits until the page's CSS animation of that name has played out.
export async function animationDone(page: Page, name: string): Promise<void> {
  await page.waitForFunction(
    (animationName) =>
      document
        .getAnimations()
        .every((animation) => (animation as CSSAnimation).animationName !== animationName || animation.playState === 'finished'),
    name,
  );
}

// `moving`: animations keep running (the level bars move only while they do).
// The relative luminance contrast of two CSS colours (rgb() or rgba() on an opaque ground).
export function contrast(first: string, second: string): number {
  const luminance = (colour: string) => {
    const [r, g, b] = (colour.match(/[\d.]+/g) ?? []).slice(0, 3).map((part) => {
      const channel = Number(part) / 255;
      return channel <= 0.03928 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
    }) as [number, number, number];
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

// The contrast of a control's label with its own fill, read from the pixels
// the browser drew: in the middle of the control (clear of its border and
// rounded ends), the commonest colour is the fill and the colour that stands
// out most from it is the label's.
export async function drawnLabelContrast(page: Page, control: Locator): Promise<number> {
  const png = (await control.screenshot({ animations: 'disabled' })).toString('base64');
  const [fill, label] = await page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (character) => character.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d') as CanvasRenderingContext2D;
    context.drawImage(image, 0, 0);
    const [x0, y0] = [Math.floor(image.width / 4), Math.floor(image.height / 4)];
    const { data: pixels } = context.getImageData(x0, y0, Math.ceil(image.width / 2), Math.ceil(image.height / 2));
    const counts = new Map<string, number>();
    const colours: [number, number, number][] = [];
    for (let i = 0; i < pixels.length; i += 4) {
      const colour: [number, number, number] = [pixels[i] as number, pixels[i + 1] as number, pixels[i + 2] as number];
      colours.push(colour);
      counts.set(colour.join(), (counts.get(colour.join()) ?? 0) + 1);
    }
    const commonest = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0] ?? '0,0,0';
    const distance = (colour: number[], other: number[]) => colour.reduce((sum, part, i) => sum + Math.abs(part - (other[i] as number)), 0);
    const ground = commonest.split(',').map(Number);
    const furthest = colours.reduce((best, colour) => (distance(colour, ground) > distance(best, ground) ? colour : best), ground);
    return [`rgb(${ground.join(',')})`, `rgb(${furthest.join(',')})`];
  }, png);
  return contrast(fill, label);
}

export async function screenshot(page: Page, name: string, { moving = false } = {}): Promise<void> {
  mkdirSync(ARTEFACTS, { recursive: true });
  await page.screenshot({
    path: join(ARTEFACTS, `${name}.png`),
    omitBackground: true,
    animations: moving ? 'allow' : 'disabled',
  });
}

// What a shared page holds in its local storage when its test starts, beside what the test adds.
const FRAME_STORAGE = { hasCompletedOnboarding: 'true', 'hasSeenWhatsNew_v0.7.0': 'true' };

export interface SharedPageOptions {
  // Items of the page's local storage before its window starts (none: a first run's).
  storage?: Record<string, string>;
  height?: number;
}

type HostOptions = Parameters<typeof Host.start>[1];

// One browser for a test file, and the host of each test, stopped after it.
//
// `start` gives a test a browser context of its own, closed after it, for a
// page that must load afresh (`openFrame`, `openPage`): a script that runs
// before the page's own, the static start-up screen, a page address of its own.
//
// `launch` gives it instead the file's one context, whose pages (`frame`,
// `page`: one of each page file) the tests share behind a fixed origin. Such
// a page keeps its loaded bundle: only its window is put up again, over
// cleared storage, for the test's own host. A test may still reload it, but
// adds no init script to the shared context (that needs `start`). After the
// test the window is taken down, pages the test opened itself are closed, and
// the context's permissions and routes and the page's routes and listeners go.
export function browserSession(): {
  start: (configJson?: string, options?: HostOptions) => Promise<{ host: Host; context: BrowserContext }>;
  launch: (configJson?: string, options?: HostOptions) => Promise<{ host: Host; context: BrowserContext }>;
  frame: (options?: SharedPageOptions) => Promise<Page>;
  page: (file: string, options?: SharedPageOptions) => Promise<Page>;
} {
  let browser: Browser | undefined;
  let host: Host | undefined;
  let context: BrowserContext | undefined;
  let shared: { context: BrowserContext; origin: PageOrigin; pages: Map<string, Page> } | undefined;
  const inUse = new Set<Page>();
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await shared?.origin.stop();
    await browser?.close();
  });
  afterEach(async () => {
    for (const page of inUse) {
      if (!(await takeDown(page))) await page.close();
    }
    inUse.clear();
    if (shared) await clearShared(shared);
    await context?.close();
    await host?.stop();
    context = undefined;
    host = undefined;
  });

  const startHost = async (configJson: string | undefined, options: HostOptions): Promise<{ browser: Browser; host: Host }> => {
    if (!browser) throw new Error('the browser did not start');
    host = await Host.start(configJson, options);
    return { browser, host };
  };
  const sharedPage = async (file: string, options: SharedPageOptions = {}): Promise<Page> => {
    if (!shared || !host || host.origin !== shared.origin.origin) throw new Error('a shared page needs a host from launch()');
    let page = shared.pages.get(file);
    if (page?.isClosed() === false && (await putUp(page, file, options))) {
      inUse.add(page);
      return page;
    }
    page = await shared.context.newPage();
    await page.addInitScript((storage) => {
      // Only the load that opens the page: the test's own reloads keep what it stored.
      if (sessionStorage.getItem('orvane-test-page') !== null) return;
      sessionStorage.setItem('orvane-test-page', 'opened');
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
    }, options.storage ?? {});
    await loadPage(page, host, file, options.height);
    shared.pages.set(file, page);
    inUse.add(page);
    return page;
  };
  return {
    start: async (configJson, options) => {
      const started = await startHost(configJson, options);
      context = await newContext(started.browser);
      return { host: started.host, context };
    },
    launch: async (configJson, options) => {
      const started = await startHost(configJson, options);
      shared ??= { context: await newContext(started.browser), origin: await PageOrigin.start(), pages: new Map() };
      started.host.servePagesFrom(shared.origin.origin);
      await shared.origin.serveFrom(started.host.address);
      return { host: started.host, context: shared.context };
    },
    frame: (options) => sharedPage('index.html', { ...options, storage: { ...FRAME_STORAGE, ...options?.storage } }),
    page: sharedPage,
  };
}

// A context whose waits and actions are guarded as long as the machine needs.
async function newContext(browser: Browser): Promise<BrowserContext> {
  const context = await browser.newContext();
  context.setDefaultTimeout(scaled(30_000));
  return context;
}

// After a test: pages it opened itself in the shared context go, and so do
// the origin's local storage (which all its pages share), the context's
// permissions and its routes. A context whose shared pages all went (a test
// closed or broke them) goes too, with its storage: the next test makes another.
async function clearShared(shared: { context: BrowserContext; pages: Map<string, Page> }): Promise<void> {
  const kept = new Set(shared.pages.values());
  for (const page of shared.context.pages()) {
    if (!kept.has(page)) await page.close();
  }
  for (const [file, page] of shared.pages) {
    if (page.isClosed()) shared.pages.delete(file);
  }
  const [any] = shared.pages.values();
  const cleared = await any?.evaluate(() => localStorage.clear()).then(() => true, () => false);
  if (cleared) {
    await shared.context.clearPermissions();
    await shared.context.unrouteAll({ behavior: 'ignoreErrors' });
    return;
  }
  const browser = shared.context.browser();
  await shared.context.close();
  shared.pages.clear();
  if (browser) shared.context = await newContext(browser);
}

// The page events a test may listen to.
const TEST_LISTENED = ['request', 'response', 'console', 'pageerror', 'dialog'] as const;

// Takes a shared page's window down; false when the page can no longer be put up again.
async function takeDown(page: Page): Promise<boolean> {
  if (page.isClosed()) return false;
  for (const event of TEST_LISTENED) page.removeAllListeners(event);
  await page.unrouteAll({ behavior: 'ignoreErrors' });
  return page.evaluate(() => {
    if (!window.orvaneTestPage) return false;
    window.orvaneTestPage.unmount();
    return true;
  }).catch(() => false);
}

// Puts a shared page's window up again as a first load would: `storage` in
// the local storage (cleared after each test), an empty session storage, the
// window's size, and the page's own start-up script run again over an
// unmarked root element. False when the page lost its bridge (a test
// navigated it elsewhere): it is then opened afresh.
async function putUp(page: Page, file: string, options: SharedPageOptions): Promise<boolean> {
  const size = WINDOW_SIZES[file] ?? { width: 800, height: 600 };
  await page.setViewportSize({ width: size.width, height: options.height ?? size.height });
  const scripts = await page.evaluate(
    ({ storage, path }) => {
      if (!window.orvaneTestPage || window.location.pathname !== path) return null;
      sessionStorage.clear();
      sessionStorage.setItem('orvane-test-page', 'opened');
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      for (const name of ['class', 'style', 'data-theme']) document.documentElement.removeAttribute(name);
      (document.activeElement as HTMLElement | null)?.blur();
      window.scrollTo(0, 0);
      return [...document.querySelectorAll('head script:not([src])')].map((script) => script.textContent);
    },
    { storage: options.storage ?? {}, path: `/${file}` },
  );
  if (scripts === null) return false;
  // The page's script runs as the page's own would (past its content security policy, as a test's does).
  for (const script of scripts) await page.evaluate(script);
  await page.evaluate(() => window.orvaneTestPage?.mount());
  return true;
}
// Half a second of a 440 Hz tone as a 16 kHz mono 16-bit WAV file.
export function toneWav(): Buffer {
  const rate = 16_000;
  const samples = rate / 2;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) wav.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return wav;
}
