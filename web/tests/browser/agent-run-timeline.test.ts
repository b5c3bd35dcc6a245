import { describe, expect, it } from 'vitest';
import { browserSession, screenshot } from './harness';

const session = browserSession();

const UNIFIED = { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } };
const config = (theme: string) => JSON.stringify({ config_version: 3, theme, ...UNIFIED });

// A 1x1 picture for the message's screenshot.
const PICTURE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
const PRUNED = '[image data removed - already processed by model]';
const usage = [10, 2, 0, null, 1, 40, 2, 0];

function runRecord(runId: string, iterations: number, messages: object[], extra: object = {}): Buffer {
  return Buffer.from(
    JSON.stringify({ run_id: runId, created_at: '2026-12-18T13:00:00+00:00', model: 'gpt-4o', provider: 'openai', iterations, usage, messages, ...extra }),
  );
}

// Three steps of which the second holds nothing; five messages; the reply the history shows is the last one.
const STEPPED = runRecord(
  'run_1700000000000_0000000a',
  3,
  [
    { role: 'user', text: '帮我看看这个窗口', images: ['screenshots/shot.png'] },
    {
      role: 'assistant',
      iteration: 1,
      tool_calls: [
        { id: 'c1', name: 'read_file', arguments_json: '{"path":"notes.md"}' },
        { id: 'c2', name: 'screenshot', arguments_json: '{not json' },
      ],
    },
    { role: 'tool', iteration: 1, text: 'notes', tool_call_id: 'c1', tool_name: 'read_file' },
    { role: 'tool', iteration: 1, text: PRUNED, tool_call_id: 'c2', tool_name: 'screenshot' },
    { role: 'assistant', iteration: 3, text: '窗口里是一张图表' },
  ],
  {
    config_snapshot: {
      provider: 'openai', model: 'gpt-4o', base_endpoint_redacted: 'https://api.openai.com/v1', event_profile: 'VoiceAssistant',
      wrap_visual_context: true, tool_count: 12, context_image_paths: [], proxy_mode: 'auto', http_route: 'auto_system',
    },
    llm_calls: [
      { phase: 'agent_loop', iteration: 1, attempt: 1, provider: 'openai', model: 'gpt-4o', url_redacted: 'https://api.openai.com/v1/responses',
        request_body: {}, status: 200, duration_ms: 850, proxy_mode: 'auto', http_route: 'auto_system' },
    ],
    tool_executions: [
      { iteration: 1, call_id: 'c1', tool_name: 'read_file', arguments: { path: 'notes.md' }, status: 'ok', title: 'read', output: 'notes',
        preview: 'notes', truncated: false, duration_ms: 12, screenshot_paths: [] },
    ],
    runtime_events: [{ event: 'final_delivery', iteration: 3 }],
  },
);

// One step; the history's reply differs from the last assistant message.
const REPLIED = runRecord('run_1700000000000_0000000b', 1, [
  { role: 'user', text: '写一句问候' },
  { role: 'assistant', iteration: 1, text: '草稿' },
]);

describe('agent run timeline', () => {
  it.each(['light', 'dark'])('opens a stored run step by step under its history record (%s)', async (theme) => {
    const now = Math.floor(Date.now() / 1000);
    const assistant = { audio_file: '', duration_ms: 2_000, record_type: 'voice_assistant', status: 'success', voice_instruction: '看看窗口' };
    const history = [
      { ...assistant, id: 'stepped', timestamp: now, text: '窗口里是一张图表', agent_run_id: 'run_1700000000000_0000000a' },
      { ...assistant, id: 'replied', timestamp: now - 60, text: '你好，最终回复', agent_run_id: 'run_1700000000000_0000000b' },
    ];
    const { host } = await session.launch(config(theme), {
      history,
      files: {
        'agent_runs/run_1700000000000_0000000a.json': STEPPED,
        'agent_runs/run_1700000000000_0000000b.json': REPLIED,
        'screenshots/shot.png': PICTURE,
      },
    });
    const page = await session.frame();
    const runLoads = async () => (await host.state()).calls.filter((call) => call.command === 'get_agent_run').length;

    await page.locator('.history-card[data-record-id="stepped"]').click();
    const dialog = page.getByRole('dialog');
    const toggle = dialog.locator('.agent-timeline-toggle');
    await expect(toggle.textContent()).resolves.toBe('▸ 查看 Agent 完整链路');
    expect(await runLoads()).toBe(0);
    await toggle.click();
    await expect.poll(() => toggle.textContent()).toBe('▾ 查看 Agent 完整链路（3 步 · 5 条消息）');
    await expect(dialog.locator('.timeline-step-header').allTextContents()).resolves.toEqual(['Step 1', 'Step 3']);
    await expect(dialog.locator('.trace-section-title').allTextContents()).resolves.toEqual([
      '运行配置 1', 'LLM 请求 1', '工具执行 1', '运行事件 1',
    ]);
    await expect(dialog.locator('.trace-entry summary').allTextContents()).resolves.toEqual([
      'openai · gpt-4o', '#1 · agent_loop attempt 1 · HTTP 200 · 850ms', '#1 · ok · read_file · 12ms', '#1 · final_delivery',
    ]);
    await expect(dialog.locator('.timeline-pruned').textContent()).resolves.toContain('这一轮截图已被裁剪');
    await expect(dialog.getByText(PRUNED).count()).resolves.toBe(0);
    // The user's screenshot as a thumbnail, loaded through its command.
    await expect.poll(() => dialog.locator('.timeline-message .screenshot-thumb img').evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(1);
    const calls = dialog.locator('.timeline-tool-call');
    await calls.nth(0).locator('summary').click();
    await calls.nth(1).locator('summary').click();
    await expect(calls.nth(0).locator('pre').textContent()).resolves.toBe('{\n  "path": "notes.md"\n}');
    await expect(calls.nth(1).locator('pre').textContent()).resolves.toBe('{not json');
    await screenshot(page, `agent-run-timeline-${theme}`);

    await toggle.click();
    await expect(dialog.locator('.timeline-body').count()).resolves.toBe(0);
    await toggle.click();
    await dialog.locator('.timeline-body').waitFor();
    expect(await runLoads()).toBe(1);
    await dialog.getByRole('button', { name: '关闭' }).click();

    // The reply the history shows, not in the run's messages, becomes a step of its own.
    await page.locator('.history-card[data-record-id="replied"]').click();
    await page.getByRole('dialog').locator('.agent-timeline-toggle').click();
    const replied = page.getByRole('dialog');
    await expect.poll(() => replied.locator('.agent-timeline-toggle').textContent()).toBe('▾ 查看 Agent 完整链路（2 步 · 3 条消息）');
    await expect(replied.locator('.timeline-step[data-step="2"] .timeline-text').textContent()).resolves.toBe('你好，最终回复');
    expect(await runLoads()).toBe(2);
  });
});
