import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import Markdown, { defaultUrlTransform } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { ChatMessage } from '../../src/bridge/native.generated';
import { AnswerWarmUp } from '../../src/pages/chat/AnswerWarmUp';
import { ChatMarkdown } from '../../src/pages/chat/ChatMarkdown';
import { ChatMessageBubble } from '../../src/pages/chat/ChatMessageBubble';
import { knowledgeLinkTarget } from '../../src/pages/chat/links';
import { grownPieces, markdownBlocks, markdownPieces, type CutText } from '../../src/pages/chat/markdown-blocks';
import { copyText, isLongText, messageTime } from '../../src/pages/chat/message-text';
import { filledGaps, FIRST_FRAME_PIECES, grownGaps, isMounted, PIECES_PER_FRAME, type Gaps } from '../../src/pages/chat/mounted-pieces';
import { ConversationPieces, ParsedPieces } from '../../src/pages/chat/parsed-markdown';
import { displayedMessages } from '../../src/pages/chat/transcript-rows';
import { formatDuration, formatTokens, sumUsage } from '../../src/pages/chat/usage';
import { codeColours as colours } from './code-colours';
import { fakeIntersections } from './fake-intersection';
import { FakeNative, settle } from './fake-transport';

const text = (value: string) => ({ type: 'text' as const, text: value });
const message = (id: string, role: 'user' | 'assistant', content: ChatMessage['content'], extra: Partial<ChatMessage> = {}): ChatMessage =>
  ({ id, role, content, timestamp: 0, ...extra });
const usage = (input: number, output: number, elapsed_ms?: number) => ({ input, output, elapsed_ms }) as unknown as ChatMessage['usage'];

// The page's animation frames, run one at a time by the test: every callback
// of a frame is given the frame's time.
const framesByHand = () => {
  const due = new Map<number, FrameRequestCallback>();
  let requested = 0;
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
    due.set(++requested, callback);
    return requested;
  });
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((id) => due.delete(id));
  const frame = () =>
    act(() => {
      const callbacks = [...due.values()];
      due.clear();
      const now = performance.now();
      callbacks.forEach((callback) => callback(now));
    });
  // The page taken down, the frame the test stopped in ends: its budget's reset is left among its callbacks.
  onTestFinished(() => {
    cleanup();
    frame();
  });
  return frame;
};

describe('chat rules', () => {
  it.each([
    ['knowledge/plan.md', 'notes', 'knowledge/plan.md'],
    ['C:\\Users\\me\\memory\\knowledge\\plan.md', 'Plan', null],
    ['builtin://plan.md', 'plan.md', 'plan.md'],
    ['../other.md', 'other', null],
    ['https://example.com/plan.md', 'plan.md', null],
    ['mailto:me@example.com', 'mail', null],
    ['/home/me/.orvane/memory/knowledge/a%20b.md#top', 'x', 'memory/knowledge/a b.md'],
    ['./plan.md?x=1', 'p', 'plan.md'],
    ['docs/plan.md', 'p', null],
  ])('the link %s with text %s names %s', (href, label, identifier) => {
    expect(knowledgeLinkTarget(defaultUrlTransform(href), label)?.identifier ?? null).toBe(identifier);
  });

  it.each([
    ['1\n2\n3\n4\n5\n6', false], ['1\r\n2\r3\n4\n5\n6\n7', true], ['x'.repeat(260), false], ['x'.repeat(261), true],
    [['a', 'b', 'c', 'd', 'e', 'f'].map((line) => line.repeat(42)).join('\n'), false],
  ])('long text %#', (value, long) => {
    expect(isLongText(value)).toBe(long);
  });

  it.each([[999, '999'], [1000, '1.0K'], [1500, '1.5K'], [999_999, '1000.0K'], [1_000_000, '1.00M'], [2_345_678, '2.35M']])(
    '%d tokens read %s', (count, shown) => expect(formatTokens(count)).toBe(shown));
  it.each([[-5, '0ms'], [999, '999ms'], [2345, '2.3s'], [9_999, '10.0s'], [59_999, '60s'], [60_000, '1m0s'], [125_000, '2m5s']])(
    '%d ms read %s', (ms, shown) => expect(formatDuration(ms)).toBe(shown));

  it('copies the text blocks joined by an empty line and shows the time of valid stamps only', () => {
    expect(copyText([text(' a '), { type: 'tool_use', id: 't', name: 'shell', input: {} }, text('b ')])).toBe('a \n\nb');
    expect(messageTime(0)).toBeNull();
    const date = new Date(1_700_000_000_000);
    expect(messageTime(1_700_000_000_000)).toBe(`${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`);
  });
});

describe('transcript rows', () => {
  const turn: ChatMessage[] = [
    message('u1', 'user', [text('question')]),
    message('a1', 'assistant', [text('let me look'), { type: 'tool_use', id: 't1', name: 'read_file', input: {} }], { usage: usage(100, 10, 800) }),
    message('u2', 'user', [{ type: 'tool_result', tool_use_id: 't1', content: 'file' }]),
    message('a2', 'assistant', [{ type: 'tool_use', id: 't2', name: 'shell', input: {} }], { usage: usage(5, 1) }),
    message('a3', 'assistant', [text('answer')], { usage: usage(200, 20, 1200) }),
    message('c1', 'assistant', [], { error: '__compaction_summary__' }),
  ];

  it('shows the question and the final answer with the turn\'s usage summed', () => {
    const shown = displayedMessages(turn, false);
    expect(shown.map((entry) => entry.id)).toEqual(['u1', 'a3']);
    expect(shown[1]?.usage).toEqual({ input: 305, output: 31, elapsed_ms: 1200 });
  });

  it('keeps the trailing turn\'s usage back during a run, and closes each turn at the next question', () => {
    expect(displayedMessages(turn, true)[1]?.usage).toBeNull();
    const two = displayedMessages([...turn, message('u3', 'user', [text('next')]), message('a4', 'assistant', [text('second')], { usage: usage(1, 1) })], true);
    expect(two.map((entry) => [entry.id, entry.usage])).toEqual([['u1', undefined], ['a3', { input: 305, output: 31, elapsed_ms: 1200 }], ['u3', undefined], ['a4', null]]);
  });

  it('sums optional counts only where present', () => {
    expect(sumUsage({ input: 1, output: 2, cache_read: 3 }, { input: 1, output: 1, credits: 0.5 })).toEqual({ input: 2, output: 3, cache_read: 3, credits: 0.5 });
  });
});

describe('message rendering', () => {
  let native: FakeNative;
  beforeEach(() => {
    native = new FakeNative('main').on('plugin:opener|open_url', () => null);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('renders GitHub Markdown, highlights known code only and shows raw HTML as text', () => {
    const markdown = [
      '| a | b |', '|:-|-:|', '| 1 | 2 |', '', '- [x] done', '- [ ] open', '', 'Note[^1] and <b>bold</b> ~~gone~~', '',
      '```rust', 'fn main() { let x = 1; }', '```', '', '```', 'plain text', '```', '', '```nosuchlang', 'x = 1', '```', '', '[^1]: the note',
    ].join('\n');
    const { container } = render(<ChatMarkdown text={markdown} />);
    expect(container.querySelector('table td[style*="left"], table th[style*="left"]')).not.toBeNull();
    expect(container.querySelectorAll('input[type="checkbox"][disabled]')).toHaveLength(2);
    expect(container.querySelector('#user-content-fn-1')).not.toBeNull();
    expect(container.querySelector('b')).toBeNull();
    expect(container.textContent).toContain('<b>bold</b>');
    expect(container.querySelector('del')?.textContent).toBe('gone');
    const [rust, untagged, unknown] = [...container.querySelectorAll('pre code')];
    expect(rust?.classList.contains('hljs')).toBe(true);
    expect(rust?.querySelector('.hljs-keyword')?.textContent).toBe('fn');
    expect(untagged?.querySelector('span')).toBeNull();
    expect(unknown?.querySelector('span')).toBeNull();
  });

  it('keeps remote images as links, opens web links, sends knowledge links to the preview and does nothing for others', () => {
    const preview = vi.fn();
    render(<ChatMarkdown onKnowledgeLink={preview} text={'![chart](https://evil.example/x.png?q=secret) ![cdn](//evil.example/y.png) [notes](knowledge/plan.md) [site](https://example.com) [mail](mailto:a@b.c) [up](../other.md)'} />);
    expect(document.querySelector('img')).toBeNull();
    fireEvent.click(screen.getByText(/chart/));
    fireEvent.click(screen.getByText(/cdn/));
    fireEvent.click(screen.getByText('notes'));
    fireEvent.click(screen.getByText('site'));
    fireEvent.click(screen.getByText('mail'));
    fireEvent.click(screen.getByText('up'));
    expect(preview).toHaveBeenCalledWith({ href: 'knowledge/plan.md', identifier: 'knowledge/plan.md', label: 'notes' });
    expect(screen.getByText('notes').getAttribute('title')).toBe('查看知识文件');
    expect(native.callsOf('plugin:opener|open_url')).toEqual([{ url: 'https://evil.example/x.png?q=secret' }, { url: 'https://example.com' }]);
  });

  it.each([
    ['/assets/logo.png', 'image'],
    ['assets/logo.png', 'image'],
    ['//evil.example/x.png', 'link'],
    ['https://evil.example/x.png', 'link'],
    ['mailto:a@b.c', 'link'],
  ])('renders the image address %s as %s', (address, shown) => {
    const { container } = render(<ChatMarkdown text={`![pic](${address})`} />);
    expect(container.querySelector('img') ? 'image' : 'link').toBe(shown);
  });

  it('shows base64 images, a placeholder for path images, nothing for a tool-result-only user message', () => {
    const noop = () => undefined;
    const { container } = render(
      <>
        <ChatMessageBubble expanded={false} onExpandedChange={noop} message={message('a', 'assistant', [
          { type: 'image', source: { type: 'base64', media_type: 'image/png', data: 'AAAA' } },
          { type: 'image', source: { type: 'path', media_type: 'image/png', path: '/tmp/x.png' } },
        ], { usage: usage(1, 1) })} />
        <ChatMessageBubble expanded={false} onExpandedChange={noop} message={message('u', 'user', [{ type: 'tool_result', tool_use_id: 't', content: 'x' }])} />
      </>,
    );
    expect(container.querySelector('img')?.getAttribute('src')).toBe('data:image/png;base64,AAAA');
    expect(screen.getByText('[图片不可显示]')).toBeTruthy();
    expect(container.querySelectorAll('.chat-message')).toHaveLength(1);
    expect(screen.getByRole('button', { name: '复制消息' })).toHaveProperty('disabled', true);
  });

  it('confirms a copy for 1.5 s, a second copy restarting the period', async () => {
    vi.useFakeTimers();
    const writes: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: (value: string) => (writes.push(value), Promise.resolve()) } });
    render(<ChatMessageBubble expanded={false} onExpandedChange={() => undefined}
      message={message('a', 'assistant', [text('**hi**')], { usage: usage(999, 1000, 2345), model: 'gpt-5.5', provider: 'openai' })} />);
    expect(screen.getByText(/999/)).toBeTruthy();
    expect(screen.getByText(/2\.3s/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '复制消息' }));
    await act(() => settle());
    expect(writes).toEqual(['**hi**']);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    fireEvent.click(screen.getByRole('button', { name: '已复制' }));
    await act(() => settle());
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(screen.getByRole('button', { name: '已复制' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(screen.getByRole('button', { name: '复制消息' })).toBeTruthy();
  });

  it('clamps a long user text until expanded', () => {
    const changed = vi.fn();
    render(<ChatMessageBubble expanded={false} onExpandedChange={changed} message={message('u', 'user', [text('x'.repeat(261))])} />);
    fireEvent.click(screen.getByRole('button', { name: /显示更多/ }));
    expect(changed).toHaveBeenCalledWith('u', true);
  });
});

describe('streaming answer', () => {
  it.each([
    ['paragraphs', 'one\n\ntwo\n\nthree', ['one\n\n', 'two\n\n', 'three']],
    ['a fence with empty lines inside stays one block', 'intro\n\n```js\na\n\nb\n```\n\nafter', ['intro\n\n', '```js\na\n\nb\n```\n\n', 'after']],
    ['an open fence keeps the tail whole', 'intro\n\n~~~\ncode\n\nmore', ['intro\n\n', '~~~\ncode\n\nmore']],
    ['an indented line belongs to the block above', '- item\n\n  more of it\n\nnext', ['- item\n\n  more of it\n\n', 'next']],
    ['a shorter fence does not close a longer one', '````\n```\n\nstill code\n````\n\nout', ['````\n```\n\nstill code\n````\n\n', 'out']],
  ])('cuts %s', (_name, text, blocks) => {
    expect(markdownBlocks(text)).toEqual(blocks);
    expect(markdownBlocks(text).join('')).toBe(text);
  });

  it.each([
    ['a list item after an empty line joins the list above', '- a\n\n- b\n\n1. c\n\nafter', ['- a\n\n- b\n\n1. c\n\n', 'after']],
    ['a reference definition keeps the text whole', 'see [x]\n\nmore\n\n[x]: https://example.com', ['see [x]\n\nmore\n\n[x]: https://example.com']],
    ['a footnote keeps the text whole', 'a[^1]\n\nb\n\n[^1]: note', ['a[^1]\n\nb\n\n[^1]: note']],
    ['an HTML comment keeps the text whole', 'a\n\n<!--\n\nb\n-->', ['a\n\n<!--\n\nb\n-->']],
    ['a definition inside a fence is code', 'a\n\n```\n[x]: y\n```\n\nb', ['a\n\n', '```\n[x]: y\n```\n\n', 'b']],
  ])('cuts a finished answer: %s', (_name, text, blocks) => {
    expect(markdownBlocks(text, { final: true })).toEqual(blocks);
  });

  it('groups blocks into pieces that a growing text keeps', () => {
    const paragraphs = Array.from({ length: 60 }, (_, index) => `Paragraph ${index} with some words in it.`);
    const text = paragraphs.join('\n\n');
    const pieces = markdownPieces(text).sources;
    expect(pieces.join('')).toBe(text);
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.slice(0, -1).every((piece) => piece.length >= 1000 && piece.length < 1100)).toBe(true);
    const grown = markdownPieces(`${text} And more.\n\nAnother paragraph.`).sources;
    expect(grown.slice(0, pieces.length - 1)).toEqual(pieces.slice(0, -1));
    expect(markdownPieces('').sources).toEqual(['']);
  });

  it('cuts a growing text as it cuts the whole text, at every step', () => {
    const section = (index: number) => [
      `Paragraph ${index} with **bold** words and more words to fill the line.`,
      `- item ${index}\n\n  still the item`,
      '```js\nconst a = 1;\n\n\nconst b = 2;\n```',
      `    indented code ${index}`,
      index % 10 === 3 ? `\`\`\`rust\n${'let value = compute(1, 2);\n'.repeat(120)}\`\`\`` : '',
      index % 10 === 7 ? `| n | square |\n|---|---:|\n${Array.from({ length: 90 }, (_, row) => `| ${row} | ${row * row} |`).join('\n')}` : '',
    ].filter(Boolean).join('\n\n');
    const text = Array.from({ length: 40 }, (_, index) => section(index)).join('\n\n');
    let cut: CutText | null = null;
    for (let length = 0; length <= text.length; length += 97) {
      const grown = text.slice(0, length);
      cut = grownPieces(cut, grown);
      const whole = markdownPieces(grown);
      expect([cut.sources, cut.continued, cut.keys, cut.code]).toEqual([whole.sources, whole.continued, whole.keys, whole.code]);
    }
    expect(cut?.continued.filter(Boolean).length).toBeGreaterThan(8);
    // The long code blocks closed: their parts carry the whole blocks' code.
    expect(cut?.code.filter((parts) => parts?.first?.code.startsWith('let value')).length).toBeGreaterThan(4);
    // A text that is no longer the one cut before is cut whole again.
    expect(grownPieces(cut, 'another text').sources).toEqual(['another text']);
  });

  // A growing code block or table is cut between its lines, each part after a cut parsed with the lines that open it.
  const code = `\`\`\`python\n${Array.from({ length: 150 }, (_, line) => `value_${line} = compute(${line})`).join('\n')}\n\`\`\``;
  const table = `| n | square |\n| - | -: |\n${Array.from({ length: 300 }, (_, row) => `| ${row} | ${row * row} |`).join('\n')}`;
  it.each([
    ['a long code block', code, '```python\n'],
    ['a long table', table, '| n | square |\n| - | -: |\n'],
  ])('cuts %s into parts that carry it on', (_name, block, opener) => {
    for (const final of [false, true]) {
      const text = `Before.\n\n${block}\n\nAfter.`;
      const { sources, continued } = markdownPieces(text, { final });
      expect(sources.length).toBeGreaterThan(3);
      expect(continued).toEqual(sources.map((_, index) => index > 0 && index < sources.length));
      expect(sources.every((source) => source.length < 1100 + opener.length)).toBe(true);
      expect(sources.slice(1).every((source) => source.startsWith(opener))).toBe(true);
      expect(sources.map((source, index) => (index > 0 ? source.slice(opener.length) : source)).join('')).toBe(text);
    }
  });

  it.each([
    ['a line that would close the fence', `\`\`\`\n${'x\n'.repeat(600)}\`\`\`\n\nafter`, (sources: string[]) => sources.every((source) => !source.startsWith('```\n```'))],
    ['a fence inside a list item', `- item\n\n  \`\`\`\n${'  code line\n'.repeat(200)}  \`\`\``, (sources: string[]) => sources.length === 1],
    ['rows after a line that ends the table', `| a | b |\n|---|---|\n| 1 | 2 |\nplain\n${'| not a row |\n'.repeat(200)}`, (sources: string[]) => sources.length === 1],
    ['a delimiter row with other cells than the header', `| a | b |\n|---|\n${'| 1 | 2 |\n'.repeat(200)}`, (sources: string[]) => sources.length === 1],
  ])('does not cut inside a block at %s', (_name, text, holds) => {
    expect(holds(markdownPieces(text, { final: true }).sources)).toBe(true);
  });

  // A finished answer long enough to be parsed in many pieces reads as one parse of the whole text.
  const filler = Array.from({ length: 40 }, (_, index) => `Paragraph ${index} of the answer, with **bold** and \`code\`.`).join('\n\n');
  it.each([
    ['a loose list across pieces', `${filler}\n\n${Array.from({ length: 40 }, (_, index) => `${index + 1}. item ${index} of a long list`).join('\n\n')}\n\n${filler}`],
    ['a footnote', `Claim[^1].\n\n${filler}\n\n[^1]: The source.`],
    ['a reference link', `See [the site][site].\n\n${filler}\n\n[site]: https://example.com`],
    ['fenced code with empty lines', `${filler}\n\n\`\`\`rust\nfn main() {}\n\n${'// line\n'.repeat(60)}\`\`\`\n\n${filler}`],
  ])('renders %s in a long finished answer as the whole text renders', async (_name, text) => {
    const shown = (html: string) => html.replace(/>\n+</g, '><');
    const whole = render(<div className="chat-markdown"><Markdown remarkPlugins={[remarkGfm]} rehypePlugins={[[rehypeHighlight, { detect: false }]]}>{text}</Markdown></div>)
      .container.innerHTML;
    cleanup();
    const { container } = render(<ChatMarkdown text={text} links={false} />);
    await vi.waitFor(() => expect(shown(container.innerHTML)).toBe(shown(whole)), { timeout: 5000 });
  });

  const lines = (count: number, line: (index: number) => string) => Array.from({ length: count }, (_, index) => line(index)).join('\n');
  it.each([
    ['a docstring across a cut', 'python', `def handler(event):\n    """Handle the event.\n\n${lines(60, (index) => `    Line ${index} of the docstring, with words.`)}\n    """\n${lines(60, (index) => `    value_${index} = compute(${index}, scale=0.5)  # step ${index}`)}`],
    ['a comment across a cut', 'javascript', `/*\n${lines(60, (index) => ` * Line ${index} of a long comment about the code.`)}\n */\n${lines(60, (index) => `function handler${index}(event) { return event.value * ${index}; }`)}`],
    ['a language the highlighter lacks', 'nosuchlanguage', lines(120, (index) => `say "line ${index}" /* not a comment */`)],
  ])('highlights %s as the whole closed block, finished or still streaming', async (_name, language, code) => {
    const text = `Before.\n\n\`\`\`${language}\n${code}\n\`\`\`\n\nAfter.`;
    const whole = colours(render(<div><Markdown remarkPlugins={[remarkGfm]} rehypePlugins={[[rehypeHighlight, { detect: false }]]}>{text}</Markdown></div>).container);
    cleanup();
    const finished = render(<ChatMarkdown text={text} links={false} />).container;
    await vi.waitFor(() => expect(finished.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    expect(finished.querySelectorAll('pre code').length).toBeGreaterThan(3);
    expect(colours(finished)).toEqual(whole);
    cleanup();
    // Streamed in steps past the block's end: once closed, its parts take the whole block's colours.
    const { container, rerender } = render(<ChatMarkdown text="" links={false} streaming />);
    for (let length = 0; length < text.length; length += 400) {
      rerender(<ChatMarkdown text={text.slice(0, length)} links={false} streaming />);
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    rerender(<ChatMarkdown text={`${text}\n\nMore.`} links={false} streaming />);
    await vi.waitFor(() => expect(colours(container)).toEqual(whole), { timeout: 5000 });
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
  });

  it('shows the parts of a long code block and table as one block each, highlighted, the header once', async () => {
    const { container } = render(<ChatMarkdown text={`Before.\n\n${code}\n\n${table}\n\nAfter.`} links={false} />);
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    const parts = [...container.querySelectorAll('pre code')];
    expect(parts.length).toBeGreaterThan(3);
    expect(parts.every((part) => part.classList.contains('hljs') && part.querySelector('.hljs-number'))).toBe(true);
    expect(parts.map((part) => part.textContent.replace(/\n$/, '')).join('\n')).toBe(code.split('\n').slice(1, -1).join('\n'));
    const joined = (element: Element | undefined) => element?.closest('.chat-markdown-piece')?.className;
    expect(joined(parts[0])).toBe('chat-markdown-piece chat-markdown-joins-below');
    expect(joined(parts[1])).toBe('chat-markdown-piece chat-markdown-joins-above chat-markdown-joins-below');
    const tables = [...container.querySelectorAll('table')];
    expect(tables.length).toBeGreaterThan(3);
    expect(tables.flatMap((part) => [...part.querySelectorAll('tbody tr')]).map((row) => row.firstElementChild?.textContent))
      .toEqual(Array.from({ length: 300 }, (_, row) => String(row)));
    expect(tables.slice(1).every((part) => part.parentElement?.classList.contains('chat-markdown-joins-above'))).toBe(true);
  });

  it('parses the end of a long answer first, holds the rest as its plain text until the frames after format it, each piece once', async () => {
    const text = Array.from({ length: 400 }, (_, index) => `Paragraph ${index} with **bold**.`).join('\n\n');
    // Every look at the clock finds a frame's budget spent: one piece per frame.
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 20));
    const conversation = new ParsedPieces();
    const inConversation = (element: ReactElement) => <ConversationPieces.Provider value={conversation}>{element}</ConversationPieces.Provider>;
    const { container } = render(inConversation(<ChatMarkdown text={text} />));
    const pieces = () => [...container.querySelectorAll('.chat-markdown-piece')];
    // Every piece has its box from the first frame, holding its text: the ones
    // not formatted yet plain (no Markdown marks), of the height their text takes.
    const pieceCount = markdownPieces(text, { final: true }).sources.length;
    expect(pieces()).toHaveLength(pieceCount);
    expect(pieceCount).toBeGreaterThan(1);
    const firstBox = pieces()[0] as HTMLElement;
    expect(firstBox.className).toBe('chat-markdown-piece chat-markdown-plain');
    expect(firstBox.textContent).toMatch(/^Paragraph 0 with bold\.Paragraph 1 with bold\./);
    expect(firstBox.style.containIntrinsicSize).toMatch(/^auto \d+px$/);
    expect(container.textContent).not.toContain('**');
    for (let index = 0; index < 400; index += 1) expect(container.textContent).toContain(`Paragraph ${index} with bold.`);
    expect(pieces().at(-1)?.querySelector('p:last-child')?.innerHTML).toBe('Paragraph 399 with <strong>bold</strong>.');
    // The first frame formats only the end; the pieces before it follow in later frames, in the same boxes.
    expect(firstBox.querySelector('strong')).toBeNull();
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    expect(container.querySelectorAll('strong')).toHaveLength(400);
    expect(pieces()).toHaveLength(pieceCount);
    expect(pieces()[0]).toBe(firstBox);
    // The same text elsewhere in the conversation is parsed already: no piece of it waits plain.
    const again = render(inConversation(<ChatMarkdown text={text} />)).container;
    await vi.waitFor(() => expect(again.querySelectorAll('strong')).toHaveLength(400), { timeout: 5000 });
    expect(again.querySelector('.chat-markdown-plain')).toBeNull();
  });

  it.each<[string, Gaps, number, number, Gaps]>([
    ['a new text keeps all but its last four out', [], 0, 30, [[0, 26]]],
    ['a short new text is shown whole', [], 0, 4, []],
    ['a text grown by a few pieces shows them', [], 10, 13, []],
    ['a text grown by many keeps the pieces between its old end and its last four out', [[0, 5]], 10, 40, [[0, 5], [10, 36]]],
    ['a shorter text keeps only the gaps within it', [[0, 5], [10, 36]], 40, 12, [[0, 5], [10, 12]]],
  ])('pieces in the page: %s', (_name, gaps, before, after, grown) => {
    expect(grownGaps(gaps, before, after)).toEqual(grown);
  });

  it('brings the pieces kept out into the page a few a frame, nearest the end first, cheap ones more', () => {
    const whole = () => 1;
    expect(filledGaps([[0, 5], [10, 20]], whole, 8)).toEqual([[0, 5], [10, 12]]);
    expect(filledGaps([[0, 5], [10, 12]], whole, 4)).toEqual([[0, 3]]);
    expect(filledGaps([[0, 3]], whole, 8)).toEqual([]);
    // Pieces from 30 on cost a quarter each.
    expect(filledGaps([[0, 40]], (index) => (index >= 30 ? 0.25 : 1), 4)).toEqual([[0, 28]]);
    expect([4, 5, 9, 10].map((index) => isMounted([[0, 5], [10, 12]], index))).toEqual([false, true, true, false]);
  });

  it('brings the pieces kept out of a new text in from the frame after the one that draws it', async () => {
    const text = Array.from({ length: 400 }, (_, index) => `Later paragraph ${index} with **bold**.`).join('\n\n');
    // Parsed already in the conversation: nothing waits for a parse.
    const conversation = new ParsedPieces();
    const inConversation = (element: ReactElement) => <ConversationPieces.Provider value={conversation}>{element}</ConversationPieces.Provider>;
    const warm = render(inConversation(<ChatMarkdown text={text} />)).container;
    await vi.waitFor(() => expect(warm.querySelectorAll('strong')).toHaveLength(400), { timeout: 5000 });
    cleanup();
    const frame = framesByHand();
    const { container } = render(inConversation(<ChatMarkdown text={text} />));
    const inPage = () => container.querySelectorAll('strong').length;
    const first = inPage();
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(400);
    frame();
    expect(inPage()).toBe(first);
    frame();
    expect(inPage()).toBeGreaterThan(first);
  });

  it('brings into the page only the pieces of a long answer that come near the view, nearest the end first', () => {
    const view = fakeIntersections();
    const text = Array.from({ length: 400 }, (_, index) => `Near paragraph ${index} with **bold**.`).join('\n\n');
    const frame = framesByHand();
    const { container } = render(<div className="chat-transcript-scroller"><ChatMarkdown text={text} /></div>);
    const inPage = () => container.querySelectorAll('.chat-markdown-piece:not([data-out])').length;
    const frames = (count: number) => Array.from({ length: count }, frame);
    // The boxes are watched within two views' height of the transcript's scrolled area.
    const [observer] = view.observers;
    expect(observer?.options).toEqual({ root: container.firstElementChild, rootMargin: '200% 0px' });
    // Read from its end, the boxes above it stay empty, frame after frame.
    view.showOnly(() => false);
    frames(5);
    expect(inPage()).toBe(FIRST_FRAME_PIECES);
    // Scrolled to its start: the pieces there come in, none between.
    view.showOnly((box) => Number((box as HTMLElement).dataset.piece) < 3);
    frames(5);
    expect(inPage()).toBe(FIRST_FRAME_PIECES + 3);
    const formatted = () => [...container.querySelectorAll('.chat-markdown-piece:not([data-out])')].map((piece) => piece.textContent).join('');
    expect(formatted()).toContain('Near paragraph 0 with');
    expect(formatted()).not.toContain('Near paragraph 200 with');
    // The pieces waiting hold their text all the same.
    expect(container.textContent).toContain('Near paragraph 200 with bold.');
    // More near than a frame's share: those nearest the end come first.
    const pieces = markdownPieces(text, { final: true }).sources.length;
    view.showOnly(() => true);
    frame();
    expect(inPage()).toBe(FIRST_FRAME_PIECES + 3 + Math.min(PIECES_PER_FRAME, pieces - FIRST_FRAME_PIECES - 3));
    expect(container.querySelector(`[data-piece="${pieces - FIRST_FRAME_PIECES - 1}"][data-out]`)).toBeNull();
  });

  it('brings the pieces of several long texts opening at once into the page one frame\'s share at a time, over them all', async () => {
    const texts = [1, 2, 3].map((answer) => Array.from({ length: 300 }, (_, index) => `Answer ${answer} paragraph ${index} with **bold**.`).join('\n\n'));
    // Parsed already in the conversation, as a conversation shown before is: only bringing pieces in is left.
    const conversation = new ParsedPieces();
    const all = (shown: string[]) => (
      <ConversationPieces.Provider value={conversation}>{shown.map((text) => <ChatMarkdown key={text} text={text} />)}</ConversationPieces.Provider>
    );
    const warm = render(all(texts)).container;
    await vi.waitFor(() => expect(warm.querySelectorAll('strong')).toHaveLength(900), { timeout: 10_000 });
    cleanup();
    const frame = framesByHand();
    const { container } = render(all(texts));
    const inPage = () => container.querySelectorAll('.chat-markdown-piece').length;
    let before = inPage();
    for (let count = 0; count < 40 && inPage() < markdownPieces(texts[0] as string).sources.length * 3; count += 1) {
      frame();
      expect(inPage() - before).toBeLessThanOrEqual(PIECES_PER_FRAME);
      before = inPage();
    }
    expect(inPage()).toBeGreaterThan(FIRST_FRAME_PIECES * 3 + PIECES_PER_FRAME);
  });

  it('keeps what a streaming answer showed when it grows by many pieces at once, and brings in its end first', async () => {
    const paragraphs = (from: number, count: number) => Array.from({ length: count }, (_, index) => `Grown paragraph ${from + index} with **bold**.`);
    const all = paragraphs(0, 2000);
    const start = all.slice(0, 300).join('\n\n');
    const { container, rerender } = render(<ChatMarkdown text={start} streaming />);
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    const formatted = () => container.querySelectorAll('.chat-markdown-piece:not(.chat-markdown-plain)').length;
    const startPieces = formatted();
    const firstPiece = container.querySelector('.chat-markdown-piece');
    rerender(<ChatMarkdown text={all.join('\n\n')} streaming />);
    // The pieces shown stay the same nodes; the new end is there formatted, the
    // pieces between hold their plain text until they are formatted.
    expect(container.querySelector('.chat-markdown-piece')).toBe(firstPiece);
    expect(container.textContent).toContain('Grown paragraph 1999 with');
    expect(container.textContent).toContain('Grown paragraph 1200 with bold.');
    expect(formatted()).toBeLessThanOrEqual(startPieces + 5);
    // 2,000 pieces come in a few a frame: some 250 frames, longer on a busy two-processor machine.
    await vi.waitFor(() => expect(container.querySelectorAll('strong')).toHaveLength(2000), { timeout: 25_000 });
    expect(container.querySelector('.chat-markdown-plain')).toBeNull();
  });

  it('spends one parse budget per frame, however often the frame renders', () => {
    const text = Array.from({ length: 400 }, (_, index) => `Budget paragraph ${index} with **bold**.`).join('\n\n');
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 20));
    const sources = (container: HTMLElement) => container.querySelectorAll('.chat-markdown-plain').length;
    const first = render(<ChatMarkdown text={text} />).container;
    // Rendered again in the same frame (as the list does when it measures its rows): nothing more is parsed.
    const second = render(<ChatMarkdown text={text} />).container;
    expect(sources(first)).toBeGreaterThan(0);
    expect(sources(second)).toBe(sources(first));
  });

  it('keeps in its conversation the pieces a text shows, not each step of a growing end, and within its bound', async () => {
    const conversation = new ParsedPieces(4000);
    const inConversation = (element: ReactElement) => <ConversationPieces.Provider value={conversation}>{element}</ConversationPieces.Provider>;
    let text = Array.from({ length: 40 }, (_, index) => `Kept paragraph ${index} with **bold**.`).join('\n\n');
    const { container, rerender } = render(inConversation(<ChatMarkdown text={text} streaming />));
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    const settled = conversation.chars;
    expect(settled).toBeGreaterThan(0);
    // The end grows step by step, each step shown.
    for (let step = 0; step < 30; step += 1) {
      text += ` step ${step}`;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      rerender(inConversation(<ChatMarkdown text={text} streaming />));
      expect(container.textContent).toContain(`step ${step}`);
    }
    expect(conversation.chars).toBe(settled);
    // Many more pieces than it may keep: the text shows them all, the conversation keeps its bound.
    text += `\n\n${Array.from({ length: 200 }, (_, index) => `More paragraph ${index} with **bold**.`).join('\n\n')}`;
    rerender(inConversation(<ChatMarkdown text={text} streaming />));
    await vi.waitFor(() => expect(container.querySelectorAll('strong')).toHaveLength(240), { timeout: 10_000 });
    expect(container.querySelector('.chat-markdown-plain')).toBeNull();
    expect(conversation.chars).toBeLessThanOrEqual(4000);
  });

  it('renders a streaming answer as the whole text renders', () => {
    const text = '# Title\n\nA paragraph with **bold**.\n\n- one\n- two\n\n```rust\nfn main() {}\n\n// end\n```\n\n| a | b |\n|-|-|\n| 1 | 2 |\n\nLast line';
    // The blocks differ only by the line breaks the whole document keeps between them.
    const shown = (html: string) => html.replace(/>\n+</g, '><');
    const whole = render(<ChatMarkdown text={text} />).container.innerHTML;
    cleanup();
    expect(shown(render(<ChatMarkdown text={text} streaming />).container.innerHTML)).toBe(shown(whole));
  });
});

describe('warming up for the first answer', () => {
  afterEach(() => vi.useRealTimers());

  it('draws a sample turn out of sight a while after the page mounts, for two frames, then never again', () => {
    // jsdom lays nothing out: the sample's transcript gets a height so that its rows are drawn.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('chat-transcript-scroller') ? 600 : 0;
    });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const due: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => due.push(callback));
    const frame = () => act(() => due.splice(0).forEach((callback) => callback(performance.now())));
    const wait = (ms: number) => act(() => {
      vi.advanceTimersByTime(ms);
    });
    const sample = () => document.querySelector('.chat-warm-up');
    const { rerender } = render(<AnswerWarmUp idle={false} />);
    wait(5000);
    expect(sample()).toBeNull();
    rerender(<AnswerWarmUp idle />);
    wait(1000);
    expect(sample()).toBeNull();
    wait(1000);
    // Outside the page, which may be hidden: a question, a streaming answer with its status line and a
    // finished answer with its footer, their code highlighted.
    expect(sample()?.parentElement).toBe(document.body);
    expect(sample()?.getAttribute('aria-hidden')).toBe('true');
    expect(sample()?.querySelector('.chat-message.user')).toBeTruthy();
    expect(sample()?.querySelector('.chat-message.streaming pre code.hljs .hljs-keyword')).toBeTruthy();
    expect(sample()?.querySelector('.chat-active-turn .chat-status')).toBeTruthy();
    expect(sample()?.querySelector('.chat-message:not(.streaming) .chat-answer-footer')).toBeTruthy();
    frame();
    expect(sample()).toBeTruthy();
    frame();
    expect(sample()).toBeNull();
    rerender(<AnswerWarmUp idle={false} />);
    rerender(<AnswerWarmUp idle />);
    wait(5000);
    expect(sample()).toBeNull();
  });
});
