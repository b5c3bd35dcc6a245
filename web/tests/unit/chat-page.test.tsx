import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChatPage } from '../../src/pages/chat/ChatPage';
import type { TranscriptListProps } from '../../src/pages/chat/TranscriptList';
import { FakeNative, settle } from './fake-transport';
import { setVisibility } from './page-visibility';

// Whether the transcript counts as shown, as the page last told it.
const shownAsVisible = vi.hoisted(() => ({ last: null as boolean | null }));
vi.mock('../../src/pages/chat/TranscriptList', () => ({
  TranscriptList: ({ visible }: TranscriptListProps) => {
    shownAsVisible.last = visible;
    return null;
  },
}));

afterEach(() => {
  cleanup();
  setVisibility('visible');
  vi.useRealTimers();
});

const question = { id: 'u1', role: 'user' as const, content: [{ type: 'text' as const, text: 'question' }], timestamp: 1 };
const answer = { id: 'a1', role: 'assistant' as const, content: [{ type: 'text' as const, text: 'answer' }], timestamp: 2 };
const page = () => (
  <ChatPage config={{}} setConfig={() => undefined} onSave={async () => undefined} isActive onOpenKnowledgeNote={() => undefined} />
);

describe('chat page', () => {
  // A window closed to the tray hides the chat as another page does: the
  // transcript lets go of what it keeps for showing, and the conversation is
  // read again once the window shows.
  it('counts the chat hidden while its window is hidden, and reloads the conversation when it shows again', async () => {
    const native = new FakeNative().on('load_chat_session', () => ({
      messages: [{ id: 'u1', role: 'user', content: [{ type: 'text', text: 'question' }], timestamp: 1 }],
    }));
    render(page());
    await act(() => settle());
    expect(shownAsVisible.last).toBe(true);
    expect(native.callsOf('load_chat_session').length).toBe(1);

    act(() => setVisibility('hidden'));
    expect(shownAsVisible.last).toBe(false);
    act(() => setVisibility('visible'));
    await act(() => settle());
    expect(shownAsVisible.last).toBe(true);
    expect(native.callsOf('load_chat_session').length).toBe(2);
  });

  // The sample answer warms the renderer for the first answer; a conversation
  // shown has drawn its own answers, and the sample would only cost a frame.
  it.each([
    ['an empty chat draws the sample answer a while after it mounts', [], true],
    ['a chat that shows a conversation draws none', [question, answer], false],
  ])('%s', async (_name, messages, drawn) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    new FakeNative().on('load_chat_session', () => ({ messages }));
    render(page());
    await act(() => settle());
    let seen = false;
    for (let waited = 0; waited < 3000; waited += 100) {
      act(() => {
        vi.advanceTimersByTime(100);
      });
      seen ||= document.querySelector('.chat-warm-up') !== null;
    }
    expect(seen).toBe(drawn);
  });
});
