import { describe, expect, it } from 'vitest';
import { approvalValue, chatReducer, INITIAL_CHAT_STATE, type ChatAction, type ChatState } from '../../src/pages/chat/chat-state';

const request = { text: 'hi', attachments: [{ media_type: 'image/png', data_base64: 'AAA' }], providerId: 'openai', modelId: 'gpt-5.5' };
const run = (...actions: ChatAction[]) => actions.reduce(chatReducer, INITIAL_CHAT_STATE);
const sent = (): ChatState => run({ type: 'send', request, retry: false, now: 7 });
const chat = (event: Record<string, unknown>, state = sent()) => chatReducer(state, { type: 'chat-event', event: event as never, now: 9 });
const agent = (event: Record<string, unknown>, state = sent()) => chatReducer(state, { type: 'agent-event', event: { profile: 'assistant_chat', ...event } as never, now: 9 });

describe('chat page state', () => {
  it('a send adds one optimistic bubble with text and images; a retry adds none', () => {
    const state = sent();
    expect(state).toMatchObject({ busy: true, phase: 'thinking', trailingUsageVisible: false, outputSeen: false });
    expect(state.messages).toEqual([{ id: 'optimistic-7', role: 'user', timestamp: 7, content: [
      { type: 'text', text: 'hi' }, { type: 'image', source: { type: 'base64', media_type: 'image/png', data: 'AAA' } },
    ] }]);
    expect(chatReducer(INITIAL_CHAT_STATE, { type: 'send', request, retry: true, now: 8 }).messages).toEqual([]);
  });

  it.each<[string, Record<string, unknown>, Partial<ChatState>]>([
    ['a text delta streams', { type: 'assistant_delta', text: 'He' }, { streamingText: 'He', phase: 'streaming', outputSeen: true }],
    ['an empty delta thinks', { type: 'assistant_delta', text: '' }, { phase: 'thinking', outputSeen: false }],
    ['reasoning of 0 characters changes nothing', { type: 'reasoning_delta', delta_chars: 0 }, { phase: 'thinking' }],
    ['an approval waits', { type: 'approval_requested', approval_id: 'a1', tool_call_id: 'c1', tool: 'shell', arguments: {} },
      { phase: 'awaiting_approval', approval: { approval_id: 'a1', tool_call_id: 'c1', tool: 'shell', arguments: {} } }],
    ['a plan arrives', { type: 'plan_update', steps: [{ step: 's', status: 'pending' }] }, { planSteps: [{ step: 's', status: 'pending' }], planExplanation: null }],
  ])('%s', (_name, event, expected) => {
    expect(chat(event)).toMatchObject(expected);
  });

  it('reasoning of 5 characters keeps streaming; a tool call keeps the streamed text as its own bubble', () => {
    const streaming = chat({ type: 'assistant_delta', text: 'Looking' });
    expect(chat({ type: 'reasoning_delta', delta_chars: 5 }, streaming).phase).toBe('streaming');
    const acting = chat({ type: 'tool_call_start', tool_call_id: 'c1', tool: 'read_file', arguments: { path: 'a' } }, streaming);
    expect(acting).toMatchObject({ phase: 'acting', streamingText: '', pendingCalls: [{ id: 'c1', name: 'read_file', args: { path: 'a' } }] });
    expect(acting.transientMessages.map((message) => [message.id, message.content])).toEqual([['__transient__0', [{ type: 'text', text: 'Looking' }]]]);
    expect(acting.activity[0]).toMatchObject({ id: 'c1', actionLabel: '正在查看文件', status: 'running' });

    const failed = chat({ type: 'tool_result', tool_call_id: 'c1', success: false, output: null, summary: 'no such file' }, acting);
    expect(failed).toMatchObject({ phase: 'continuing', pendingCalls: [] });
    expect(failed.activity[0]).toMatchObject({ status: 'error', actionLabel: '执行失败', summary: 'no such file' });
    expect(chat({ type: 'tool_result', tool_call_id: 'c1', success: true, output: null, summary: '' }, acting)).toMatchObject({ phase: 'settling', activity: [] });
  });

  it('an approval resolved under another id keeps the card but acts', () => {
    const waiting = chat({ type: 'approval_requested', approval_id: 'a1', tool_call_id: 'c1', tool: 'shell', arguments: {} });
    const other = chat({ type: 'approval_resolved', approval_id: 'zz' }, chatReducer(waiting, { type: 'approval-sending' }));
    expect(other).toMatchObject({ phase: 'acting', approvalInFlight: false, approval: { approval_id: 'a1' } });
    expect(chat({ type: 'approval_resolved', approval_id: 'a1' }, waiting).approval).toBeNull();
  });

  it('an approval resolved while no run of the page is under way leaves the page idle, so it sends again', () => {
    const idle = run();
    expect(chat({ type: 'approval_resolved', approval_id: 'not-ours' }, idle)).toEqual(idle);
    const next = chatReducer(chat({ type: 'approval_resolved', approval_id: 'not-ours' }, idle), { type: 'send', request, retry: false, now: 11 });
    expect(next).toMatchObject({ busy: true, phase: 'thinking' });
  });

  it('an error before any output may be retried, after output not', () => {
    expect(chat({ type: 'error', message: 'down', code: 'E', detail: 'HTTP 500' }).runError).toEqual({
      message: 'down', code: 'E', detail: 'HTTP 500', providerId: 'openai', modelId: 'gpt-5.5', retryable: true });
    expect(chat({ type: 'error', message: 'down' }, chat({ type: 'assistant_delta', text: 'x' })).runError?.retryable).toBe(false);
  });

  it('agent events of the chat set the activity; other profiles change nothing', () => {
    expect(agent({ type: 'tool_activity', id: 't', tool: 'shell', title: 'ls' }).activity[0]).toMatchObject({
      id: 't', actionLabel: '正在运行命令', targetLabel: 'ls', description: '正在运行命令 ls' });
    expect(agent({ type: 'tool_error', id: 't', error: '' })).toMatchObject({ phase: 'continuing', activity: [{ status: 'error', summary: '执行失败' }] });
    expect(agent({ type: 'tool_result' })).toEqual(sent());
    const voice = chatReducer(sent(), { type: 'agent-event', event: { profile: 'voice_assistant', type: 'tool_activity', id: 't', tool: 'shell', title: 'x' } as never, now: 1 });
    expect(voice).toEqual(sent());
  });

  it('a retry of the model call shows until the turn moves on; other profiles leave it', () => {
    const notice = { attempt: 2, max_retries: 3, delay_ms: 1_000, reason: 'timed_out' };
    const waiting = agent({ type: 'status_change', status: 'retrying', retry: notice });
    expect(waiting.retry).toEqual({ notice, since: 9 });
    const voice = chatReducer(waiting, { type: 'agent-event', event: { profile: 'voice_assistant', type: 'tool_activity', id: 't', tool: 'shell', title: 'x' } as never, now: 1 });
    expect(voice.retry).toEqual({ notice, since: 9 });
    expect(chat({ type: 'assistant_delta', text: 'He' }, waiting).retry).toBeNull();
    expect(agent({ type: 'tool_activity', id: 't', tool: 'shell', title: 'ls' }, waiting).retry).toBeNull();
    expect(agent({ type: 'status_change', status: 'thinking' }, waiting).retry).toBeNull();
    expect(chatReducer(waiting, { type: 'finishing', kind: 'error', now: 3 }).retry).toBeNull();
  });

  it('a model call still without an answer shows as the native side says it, and its retry replaces it', () => {
    const unanswered = { request: 'streaming', wait_left_ms: 110_000 } as const;
    const silent = agent({ type: 'status_change', status: 'thinking', unanswered });
    expect(silent.retry).toEqual({ notice: unanswered, since: 9 });
    const notice = { attempt: 1, max_retries: 3, delay_ms: 500, reason: 'timed_out' } as const;
    expect(agent({ type: 'status_change', status: 'retrying', retry: notice }, silent).retry).toEqual({ notice, since: 9 });
    expect(chat({ type: 'assistant_delta', text: 'He' }, silent).retry).toBeNull();
  });

  it.each(['done', 'cancelled', 'error'] as const)('finalising with %s flushes, clears the run and ends idle', (kind) => {
    const streaming = chat({ type: 'assistant_delta', text: 'partial' });
    const finishing = chatReducer(streaming, { type: 'finishing', kind, now: 3 });
    expect(finishing).toMatchObject({ busy: false, cancelling: false, pendingCalls: [], approval: null, phase: kind === 'done' ? 'settling' : 'finalizing' });
    expect(finishing.transientMessages.map((message) => message.id)).toEqual(['__transient__0']);
    expect(chatReducer(finishing, { type: 'finished', reloaded: true })).toMatchObject({ phase: 'idle', transientMessages: [], trailingUsageVisible: true, activity: [] });
    expect(chatReducer(finishing, { type: 'finished', reloaded: false }).trailingUsageVisible).toBe(false);
  });

  it('a failed send, stop, approval and load are shown with their texts', () => {
    expect(chatReducer(sent(), { type: 'send-failed', error: { code: 1 } }).runError).toMatchObject({ message: '发送失败', retryable: false });
    expect(chatReducer(sent(), { type: 'stop-failed' })).toMatchObject({ cancelling: false, runError: { message: '停止失败，请稍后再试' } });
    expect(chatReducer(sent(), { type: 'approval-failed', error: 'gone' })).toMatchObject({ approvalInFlight: false, runError: { message: 'gone' } });
    expect(chatReducer(sent(), { type: 'load-failed', error: 7 }).loadError).toBe('加载聊天会话失败');
  });

  it.each([
    [{ command: 'ls -la\nrm x\nmore' }, 'ls -la\nrm x …'],
    [{ path: '  ', url: 'https://a.example' }, 'https://a.example'],
    ['one\ntwo', 'one\ntwo'],
    [{ a: 1 }, '{\n  "a": 1 …'],
  ])('the approval value of %j reads %j', (args, value) => {
    expect(approvalValue(args)).toBe(value);
  });
});
