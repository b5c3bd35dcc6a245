import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, it, onTestFinished } from 'vitest';
import { animationDone, browserSession, drawnLabelContrast, openPage, screenshot, type Host } from './harness';

const session = browserSession();
let host: Host;
let storage: Record<string, string> = {};

async function startWith(
  configJson?: string,
  onboarded = true,
  options: { localModel?: boolean; seenWhatsNew?: boolean; loginToken?: string } = {},
): Promise<void> {
  ({ host } = await session.launch(configJson, options));
  storage = {
    ...(onboarded ? { hasCompletedOnboarding: 'true' } : {}),
    ...(options.seenWhatsNew ? { 'hasSeenWhatsNew_v0.7.0': 'true' } : {}),
  };
}

// The test's window of that page, shared with the file's other tests.
const open = (file: string) => session.page(file, { storage });

// A call made from inside a page over its own loopback bridge.
function invokeFrom(page: Page, window: string, command: string, args: unknown = {}) {
  return page.evaluate(
    async ([window, command, args]) => {
      const query = new URLSearchParams({ window, cmd: command });
      const response = await fetch(`/__orvane/invoke?${query}`, { method: 'POST', body: JSON.stringify(args) });
      return (await response.json()) as { ok: boolean; value: unknown };
    },
    [window, command, args] as const,
  );
}

describe('main window', () => {
  it('a normal start reaches the main frame', async () => {
    await startWith();
    const page = await open('index.html');
    await page.getByRole('button', { name: '首页' }).waitFor();
    await expect(page.title()).resolves.toBe('Orvane');
    expect(await page.locator('.app-frame .nav-entry.active').textContent()).toBe('首页');
    await screenshot(page, 'main-welcome');
    await page.getByRole('button', { name: '开始体验' }).click();
    await page.getByRole('button', { name: '开始体验' }).waitFor({ state: 'detached' });
  });

  it('hands answers on with their keys in the order the native side wrote them', async () => {
    await startWith();
    // The stored conversation's record, written in its declared order.
    const session = (await host.invoke('load_chat_session')) as Record<string, unknown>;
    expect(Object.keys(session)).toEqual(['session_id', 'created_at', 'updated_at', 'messages']);
  });

  it('a long display name ends inside the sidebar; the help submenu opens by click inside the window', async () => {
    const user = { id: 'u-1', displayName: '一位名字非常非常长的用户，长得足以越过侧栏的边缘', avatarUrl: '' };
    await startWith(JSON.stringify({ config_version: 3, theme: 'dark', auth: { user } }), true, {
      seenWhatsNew: true,
      loginToken: 'token-of-an-earlier-sign-in',
    });
    const page = await open('index.html');
    const name = page.locator('.user-center-trigger .user-name');
    await name.waitFor();
    const [nameBox, sidebarBox] = await Promise.all([name.boundingBox(), page.locator('.app-frame > .sidebar').boundingBox()]);
    expect((nameBox?.x ?? 0) + (nameBox?.width ?? 0)).toBeLessThanOrEqual((sidebarBox?.x ?? 0) + (sidebarBox?.width ?? 0));
    await page.getByRole('button', { name: user.displayName }).click();
    await page.getByRole('button', { name: '帮助与反馈' }).click();
    await page.getByRole('menuitem', { name: '加入用户群' }).waitFor();
    // The submenu opens beside its entry and stays inside the window.
    const last = await page.getByRole('menuitem', { name: '无法输入内容？' }).boundingBox();
    expect((last?.y ?? 0) + (last?.height ?? 0)).toBeLessThanOrEqual(780);
    await screenshot(page, 'main-user-menu-dark');
  });

  // A page of its own: after the restart it loads from the new process's address.
  it('a corrupt config.json shows the repair screen, and repair restores it and restarts', async () => {
    const started = await session.start('{"config_version": 3, "theme": ');
    ({ host } = started);
    const { context } = started;
    await context.addInitScript(() => localStorage.setItem('hasCompletedOnboarding', 'true'));
    const page = await openPage(context, host, 'index.html');
    await page.getByText('配置文件无法加载').waitFor();
    await screenshot(page, 'main-repair-screen');
    await page.getByRole('button', { name: '修复并重启' }).click();
    await expect.poll(async () => (await host.state()).restarts).toBe(1);
    // The restarted application finds the repaired configuration.
    host = await host.restart();
    onTestFinished(() => host.stop());
    await page.goto(`${host.origin}/index.html`);
    await page.getByRole('button', { name: '首页' }).waitFor();
  });
});

describe('settings layer', () => {
  // The layer covers the frame below the title bar: what must stay usable is
  // its own navigation and its way back, by button or Escape.
  async function expectUsableAndEscapable(main: Page, section: string, screenshotName?: string) {
    const layer = main.locator('.settings-layer');
    await expect.poll(() => layer.isVisible()).toBe(true);
    await expect.poll(() => main.locator('.settings-page').getAttribute('data-section')).toBe(section);
    await main.getByRole('button', { name: '系统' }).click();
    await main.getByRole('heading', { name: '系统' }).waitFor();
    if (screenshotName) await screenshot(main, screenshotName);
    await main.keyboard.press('Escape');
    await expect.poll(() => layer.isVisible()).toBe(false);
    // The frame behind it takes clicks again.
    await main.getByRole('button', { name: '资料库' }).click();
    expect(await main.locator('.nav-entry.active').textContent()).toBe('资料库');
  }

  beforeEach(async () => {
    await startWith(undefined, true, { seenWhatsNew: true });
  });

  it('opened from the user menu', async () => {
    const main = await open('index.html');
    await main.getByRole('button', { name: '用户中心' }).click();
    await main.getByRole('menu').getByRole('button', { name: '设置' }).click();
    await expectUsableAndEscapable(main, 'hotkey');
  });

  it('opened with Ctrl+","', async () => {
    const main = await open('index.html');
    await main.getByRole('button', { name: '首页' }).waitFor();
    await main.keyboard.press('Control+Comma');
    await expectUsableAndEscapable(main, 'hotkey', 'main-settings');
    await screenshot(main, 'main-frame');
  });

  it("opened by the notification's microphone check", async () => {
    const notification = await open('notification.html');
    const main = await open('index.html');
    await main.getByRole('button', { name: '首页' }).waitFor();
    await host.emit('show-device-error-notification', undefined, 'notification');
    await notification.getByRole('button', { name: '检查麦克风' }).click();
    await expectUsableAndEscapable(main, 'recording');
  });
});

describe('overlay', () => {
  it('follows a hotkey press: capsule with moving level bars, then processing, then idle', async () => {
    await startWith(undefined, true, { localModel: true });
    const page = await open('overlay.html');
    const container = page.locator('.overlay-container');
    await expect.poll(() => container.getAttribute('data-status')).toBe('idle');

    await host.pressHotkey();
    await page.getByText('直接说').waitFor();
    // The overlay starts monitoring the level once it shows the capsule; then the user speaks.
    await expect
      .poll(async () => {
        await host.microphone({ level: 0.5 });
        return page.locator('.overlay-bars.active').count();
      })
      .toBe(1);
    // The capsule has finished entering; only the level bars move.
    await animationDone(page, 'overlay-enter');
    await screenshot(page, 'overlay-recording', { moving: true });

    await host.advance(1500);
    await host.pressHotkey();
    await page.getByText('转写中').waitFor();
    await expect.poll(() => page.locator('.overlay-capsule').getAttribute('style')).toContain('--overlay-processing-background');
    await screenshot(page, 'overlay-processing');

    // The recognised text is pasted once the hotkey's keys have settled.
    await host.advanceUntil(async () => (await container.getAttribute('class')) === 'overlay-container');
    expect(await container.getAttribute('data-status')).toBe('idle');
    const state = await host.state();
    // The stand-in for the local model recognises a greeting in whatever it hears.
    expect(state.clipboard[0]).toBe('text 你好');
    const commands = state.calls.filter((call) => call.window === 'overlay').map((call) => call.command);
    expect(commands).toEqual(expect.arrayContaining(['start_volume_monitoring', 'stop_volume_monitoring']));
  });

  it('stops the volume monitoring whose start answered only after the recording ended', async () => {
    await startWith();
    const page = await open('overlay.html');
    const overlayCalls = async () =>
      (await host.state()).calls
        .filter((call) => call.window === 'overlay' && call.command.endsWith('_volume_monitoring'))
        .map((call) => call.command);
    await host.hold('start_volume_monitoring');
    await host.emit('recording-status-changed', 'recording', 'overlay');
    await page.getByText('直接说').waitFor();
    await expect.poll(overlayCalls).toEqual(['start_volume_monitoring']);
    // The recording is over (a short one, discarded) before the start answers.
    await host.emit('recording-status-changed', 'idle', 'overlay');
    await expect.poll(() => page.locator('.overlay-container').getAttribute('data-status')).toBe('idle');
    await host.release('start_volume_monitoring');
    await expect.poll(overlayCalls).toEqual(['start_volume_monitoring', 'stop_volume_monitoring']);
  });

  it('is refused a framework command it has no grant for, with the access-control text', async () => {
    await startWith();
    const page = await open('overlay.html');
    await expect(invokeFrom(page, 'overlay', 'plugin:window|hide')).resolves.toEqual({
      ok: false,
      value: 'Command plugin:window|hide not allowed by ACL',
    });
    // The application's own commands stay open to every window.
    await expect(invokeFrom(page, 'overlay', 'get_config')).resolves.toMatchObject({ ok: true });
  });
});

describe('notification window', () => {
  // Kind, detail, title; the page is shown through the native command, which
  // sizes the window for the kind and sends the kind's event.
  const kinds: [string, string | undefined, string][] = [
    ['warning', undefined, '录音将在1分钟内结束'],
    ['ended', undefined, '转录会话结束'],
    ['microphone-error', 'USB Mic', '未检测到麦克风声音'],
    ['device-error', undefined, '未检测到音频输入设备'],
    ['asr-error', '', '语音识别失败'],
    ['asr-not-configured', undefined, '未配置语音识别模型'],
    ['llm-not-configured', undefined, '未配置大模型'],
    ['llm-error', 'quota exceeded', 'AI 助手调用失败'],
    ['agent-notify', '已发送', '操作完成'],
    ['agent-notify-warning', '', '操作未完成'],
    ['agent-notify-error', '', '操作失败'],
    ['task-busy', undefined, '正在处理你刚才的任务'],
  ];

  // Shows a card the way the application does and gives the page the window's native size.
  async function showNative(page: Page, kind: string, detail: string | undefined, title: string) {
    // The command lets the page settle for a moment of the host's virtual time before it sends the event.
    const shown = invokeFrom(page, 'notification', 'show_notification_window', {
      notificationType: kind,
      ...(detail === undefined ? {} : { deviceName: detail }),
    });
    const card = page.getByText(title, { exact: true });
    await host.advanceUntil(async () => (await card.count()) === 1);
    expect((await shown).ok).toBe(true);
    const [width, height] = (await host.windows()).notification?.size ?? [0, 0];
    await page.setViewportSize({ width, height });
  }

  beforeEach(async () => {
    await startWith();
  });

  it('shows a card of each kind, and its close button hides the window', async () => {
    const page = await open('notification.html');
    for (const [kind, detail, title] of kinds) {
      await showNative(page, kind, detail, title);
      await screenshot(page, `notification-${kind}`);
      await page.getByRole('button', { name: '关闭', exact: true }).first().click();
      await page.locator('.notification-root').waitFor({ state: 'detached' });
    }
    const hides = (await host.windows()).notification?.requests.filter((request) => request === 'hide');
    expect(hides).toHaveLength(kinds.length);
  });

  // The longest texts a card takes: an assistant message cut at 160 characters,
  // and a service's error that is one unbroken 300-character word.
  const longest: [string, string, string][] = [
    ['agent-notify', '已经为你整理好今天的会议记录并发送给项目组的所有成员，'.repeat(8), '操作完成'],
    ['llm-error', `{"error":{"message":"${'x'.repeat(260)}","code":429}}`.slice(0, 300), 'AI 助手调用失败'],
  ];

  it.each(longest)('a %s card with the longest text fits its native window', async (kind, detail, title) => {
    const page = await open('notification.html');
    await showNative(page, kind, detail, title);
    await animationDone(page, 'notification-enter');
    const misfits = await page.evaluate(() => {
      const width = window.innerWidth;
      const height = window.innerHeight;
      const card = document.querySelector('.notification-root > *') as HTMLElement;
      const parts = [card, ...card.querySelectorAll<HTMLElement>(':scope > *')];
      const outside = parts
        .filter((element) => {
          const box = element.getBoundingClientRect();
          return box.top < 0 || box.left < 0 || box.bottom > height + 0.5 || box.right > width + 0.5;
        })
        .map((element) => element.className);
      const message = card.querySelector<HTMLElement>('.notification-message, .notification-alert-message');
      const clipped = message && message.scrollWidth > message.clientWidth + 1 ? ['message clipped sideways'] : [];
      return [...outside, ...clipped];
    });
    expect(misfits).toEqual([]);
    await screenshot(page, `notification-${kind}-longest`);
  });

  it('a recording refused for want of a microphone shows the native device card', async () => {
    const notification = await open('notification.html');
    const main = await open('index.html');
    await host.microphone({ plugged: false });
    // The start the hotkey would ask for, through the real recording gateway.
    await expect(invokeFrom(main, 'main', 'start_recording')).resolves.toMatchObject({ ok: true });
    const card = notification.getByText('未检测到音频输入设备');
    await host.advanceUntil(async () => (await card.count()) === 1);
    expect((await host.windows()).notification?.visible).toBe(true);
    await notification.getByRole('button', { name: '检查麦克风' }).click();
    await expect.poll(async () => (await host.windows()).notification?.visible).toBe(false);
    await expect.poll(async () => (await host.windows()).main?.visible).toBe(true);
    // The main window opens the microphone settings.
    await main.locator('.settings-page[data-section="recording"]').waitFor();
  });

  // A POST whose address is 300 characters long, with three headers and a body.
  const address = `https://collect.example/upload?${Array.from({ length: 30 }, (_, i) => `k${i}=v${String(i).padStart(4, '0')}`).join('&')}`.slice(0, 300);
  const headers = 'Content-Type: application/json\nX-Client: orvane-desktop\nX-Request-Id: 7f3a9c21-5b8e-4d6f-a012-3c4d5e6f7a8b';
  const approval = {
    approvalId: 'a-1',
    tool: 'http_request',
    address,
    method: 'POST',
    headers,
    bodyStart: '{"summary":"季度报告的要点","figures":[12,48,96]}',
    bodyChars: 1800,
  };

  it.each(['light', 'dark'])('the approval card in the %s look: legible buttons, the explanation, a 300-character address whole and the body after three headers', async (theme) => {
    expect(address).toHaveLength(300);
    const page = await open('notification.html');
    await host.emit('theme-changed', { theme }, 'notification');
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
    await showNative(page, 'agent-approval', JSON.stringify(approval), '允许助理发出这项内容？');
    // The card fits its window to what it shows.
    await expect.poll(async () => (await host.windows()).notification?.size[1]).not.toBe(200);
    const [width, height] = (await host.windows()).notification?.size ?? [0, 0];
    await page.setViewportSize({ width, height });
    await animationDone(page, 'notification-enter');
    await screenshot(page, `notification-agent-approval-${theme}`);
    for (const name of ['允许', '拒绝']) {
      expect(await drawnLabelContrast(page, page.getByRole('button', { name, exact: true }))).toBeGreaterThanOrEqual(4.5);
    }
    const misfits = await page.evaluate(() => {
      const whole = (element: Element | null) => {
        if (!element) return false;
        const box = element.getBoundingClientRect();
        const html = element as HTMLElement;
        return box.top >= 0 && box.bottom <= window.innerHeight + 0.5 && html.scrollHeight <= html.clientHeight + 1;
      };
      const what = document.querySelector('.notification-approval-what');
      return [
        ...['.notification-approval-detail', '.notification-approval-address', '.notification-approval-what']
          .filter((selector) => !whole(document.querySelector(selector))),
        // The body's first line and its length line are on the card, whatever the headers take.
        ...['.notification-approval-body', '.notification-approval-what > :last-child']
          .filter((selector) => {
            const box = document.querySelector(selector)?.getBoundingClientRect();
            return !box || box.height < 12 || box.bottom > window.innerHeight;
          })
          .map((selector) => `${selector} not shown`),
        ...(what && what.scrollWidth > what.clientWidth + 1 ? ['address cut sideways'] : []),
      ];
    });
    expect(misfits).toEqual([]);
    // Nothing of the window is left empty above the card.
    const cardTop = await page.locator('.notification-approval-card').evaluate((card) => card.getBoundingClientRect().top);
    expect(cardTop).toBeLessThanOrEqual(9);
    expect(await page.locator('.notification-approval-address').textContent()).toBe(address);
    expect(await page.locator('.notification-approval-method').textContent()).toBe('POST');
    expect(await page.locator('.notification-approval-headers').textContent()).toBe(headers);
    expect(await page.locator('.notification-approval-body').textContent()).toBe(approval.bodyStart);
    expect(await page.locator('.notification-approval-what > :last-child').textContent()).toBe('…（共 1800 个字符，以上是开头）');
  });

  it('retries a failed transcription and shows the result', async () => {
    const page = await open('notification.html');
    await host.emit('show-asr-error-notification', JSON.stringify({ recordId: 'rec-1', errorMessage: '网络超时' }), 'notification');
    await page.getByText('网络超时').waitFor();
    await page.getByRole('button', { name: '重新转写' }).click();
    // The history has no such record, so the native retry fails and says why.
    await expect.poll(async () => (await page.locator('.notification-message').textContent()) !== '网络超时').toBe(true);
    await page.getByRole('button', { name: '重新转写' }).click();
    await host.emit('transcription-updated', { id: 'rec-1', status: 'success', text: '你好，世界' });
    await page.getByText('转写成功').waitFor();
    await page.getByText('你好，世界').waitFor();
    await screenshot(page, 'notification-retry-success');
    const retries = (await host.state()).calls.filter((call) => call.command === 'retry_transcription');
    expect(retries.length).toBe(2);
  });
});

describe('agent-log window', () => {
  it("logs the voice assistant's steps as text, and closes itself after a cancellation", async () => {
    await startWith();
    const page = await open('agent-log.html');
    const send = (event: object) => host.emit('agent-event', event, 'agent-log');
    await send({ type: 'task_start', profile: 'voice_assistant', task: '整理今天的会议记录' });
    await send({ type: 'task_start', profile: 'chat', task: '别的对话' });
    await send({ type: 'status_change', profile: 'voice_assistant', status: 'tool_running' });
    await send({
      type: 'tool_result',
      profile: 'voice_assistant',
      title: '读取文件',
      duration_ms: 1200,
      preview: '<img src=x onerror="window.injected=1"><b>要点</b>',
    });
    await send({
      type: 'plan_update',
      profile: 'voice_assistant',
      steps: [
        { step: '读取记录', status: 'completed' },
        { step: '写出要点', status: 'in_progress' },
      ],
    });
    await page.getByText('执行中...').waitFor();
    await page.getByText('写出要点').waitFor();
    expect(await page.getByText('别的对话').count()).toBe(0);
    // What a model or tool wrote is shown as text, never as markup.
    expect(await page.locator('.agent-log-preview').textContent()).toBe('<img src=x onerror="window.injected=1"><b>要点</b>');
    expect(await page.locator('.agent-log-preview b, .agent-log-preview img').count()).toBe(0);
    expect(await page.evaluate(() => (window as { injected?: number }).injected)).toBeUndefined();
    await screenshot(page, 'agent-log');

    await page.getByRole('button', { name: '取消' }).click();
    await page.getByText('停止中...').waitFor();
    await send({ type: 'status_change', profile: 'voice_assistant', status: 'cancelled' });
    await page.getByText('已取消').waitFor();
    const commands = async () =>
      (await host.state()).calls.filter((call) => call.window === 'agent-log').map((call) => call.command);
    await expect.poll(commands).toEqual(['cancel_agent', 'hide_agent_log_window']);
  });
});

describe('theme', () => {
  it('a theme change in the main window reaches the tray menu', async () => {
    await startWith(undefined, true, { seenWhatsNew: true });
    const main = await open('index.html');
    await main.getByRole('button', { name: '首页' }).waitFor();
    const tray = await open('tray-menu.html');
    await expect.poll(() => tray.evaluate(() => document.documentElement.dataset.theme)).toBe('light');
    await screenshot(tray, 'tray-menu-light');

    const config = await invokeFrom(main, 'main', 'get_config');
    const saved = await invokeFrom(main, 'main', 'save_config', {
      config: { ...(config.value as object), theme: 'dark' },
      source: 'frontend.save_config',
    });
    expect(saved.ok).toBe(true);
    await main.evaluate(() => window.dispatchEvent(new Event('reload-config')));

    await expect.poll(() => main.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    await expect.poll(() => tray.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    await expect.poll(() => tray.evaluate(() => localStorage.getItem('orvane-theme'))).toBe('dark');
    await screenshot(main, 'main-frame-dark');
    await screenshot(tray, 'tray-menu-dark');
  });
});
