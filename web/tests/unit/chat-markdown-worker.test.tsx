import { cleanup, render } from '@testing-library/react';
import Markdown from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markdownPieces } from '../../src/pages/chat/markdown-blocks';
import { treeJson } from '../../src/pages/chat/markdown-grammar';
import type { PieceToParse } from '../../src/pages/chat/markdown-trees';
import { codeColours } from './code-colours';
import { fakeIntersections } from './fake-intersection';
import { ConversationPieces, ParsedPieces } from '../../src/pages/chat/parsed-markdown';

// A worker as the page's: each piece sent is parsed and answered in a later task.
// `loads` false: its script never loads, and it reports an error instead.
// `held` collects the answers instead, for the test to send.
const sent: string[] = [];
let started = 0;
let ended = 0;
let loads = true;
let held: (() => void)[] | null = null;
class FakeWorker {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  constructor() {
    started += 1;
    if (!loads) setTimeout(() => this.onerror?.({ message: 'no script' }));
  }
  postMessage({ key, source, code }: PieceToParse) {
    sent.push(source);
    if (!loads) return;
    const answer = () => this.onmessage?.({ data: { key, tree: treeJson(source, code) } });
    if (held) held.push(answer);
    else setTimeout(answer);
  }
  terminate() {
    ended += 1;
  }
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.resetModules();
  sent.length = 0;
  started = 0;
  ended = 0;
  loads = true;
  held = null;
});

const nextTask = () => new Promise((resolve) => setTimeout(resolve));

const filler = Array.from({ length: 60 }, (_, index) => `Paragraph ${index} of the answer, with **bold**, \`code\` and [a link](https://example.com/${index}).`).join('\n\n');
const answer = `${filler}\n\n\`\`\`rust\nfn main() {}\n\n// end\n\`\`\`\n\n<b>raw</b> and <script>x</script> text\n\n| a | b |\n|-|-|\n| 1 | 2 |\n\n${filler}`;
// The page's HTML without the boxes a long answer keeps its pieces in.
const shown = (container: HTMLElement) => {
  const copy = container.cloneNode(true) as HTMLElement;
  for (const box of copy.querySelectorAll('.chat-markdown-piece')) box.replaceWith(...box.childNodes);
  return copy.innerHTML.replace(/>\n+</g, '><');
};

describe('answers parsed in a worker', () => {
  it.each([
    ['a worker parses every piece but the last', true],
    ['a worker that fails leaves the parsing to the page', false],
  ])('%s, and the answer reads as one parse of the whole text', async (_name, workerLoads) => {
    loads = workerLoads;
    const whole = shown(render(<div className="chat-markdown"><Markdown remarkPlugins={[remarkGfm]} rehypePlugins={[[rehypeHighlight, { detect: false }]]}>{answer}</Markdown></div>)
      .container);
    cleanup();
    vi.stubGlobal('Worker', FakeWorker);
    // Fresh modules: no worker started and nothing parsed yet.
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const conversation = new ParsedPieces();
    const inConversation = (element: ReactElement) => <ConversationPieces.Provider value={conversation}>{element}</ConversationPieces.Provider>;
    const { container } = render(inConversation(<ChatMarkdown text={answer} links={false} />));
    await vi.waitFor(() => expect(shown(container)).toBe(whole), { timeout: 5000 });
    const pieces = markdownPieces(answer, { final: true }).sources;
    expect(pieces.length).toBeGreaterThan(4);
    // Asked of the worker: every piece but the last, which the page parses for the first frame.
    expect([...sent].sort()).toEqual(pieces.slice(0, -1).sort());
    // The same answer again in the conversation (a row back in view): nothing is asked again.
    cleanup();
    const again = render(inConversation(<ChatMarkdown text={answer} links={false} />)).container;
    await vi.waitFor(() => expect(shown(again)).toBe(whole), { timeout: 5000 });
    expect(sent).toHaveLength(pieces.length - 1);
  });
  it('parses the parts of a long closed code block in workers with the colours of the whole block', async () => {
    const docstring = Array.from({ length: 80 }, (_, index) => `    Line ${index} of the docstring, with words.`).join('\n');
    const code = Array.from({ length: 80 }, (_, index) => `    value_${index} = compute(${index})  # step ${index}`).join('\n');
    const text = `${filler}\n\n\`\`\`python\ndef handler(event):\n    """Handle it.\n${docstring}\n    """\n${code}\n\`\`\`\n\n${filler}`;
    const whole = codeColours(render(<Markdown remarkPlugins={[remarkGfm]} rehypePlugins={[[rehypeHighlight, { detect: false }]]}>{text}</Markdown>).container);
    cleanup();
    vi.stubGlobal('Worker', FakeWorker);
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const { container } = render(<ChatMarkdown text={text} links={false} />);
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    expect(container.querySelectorAll('pre code').length).toBeGreaterThan(3);
    expect(sent.filter((source) => source.startsWith('```python')).length).toBeGreaterThan(2);
    expect(codeColours(container)).toEqual(whole);
  });

  // The frame in which a streamed long block closes would highlight the whole
  // block on the page: the growing end shows as it reads alone at once and
  // takes the whole block's colours from a worker.
  it('shows a streaming end that carries a long closed code block at once, and the whole block\'s colours once a worker has them', async () => {
    const docstring = Array.from({ length: 80 }, (_, index) => `    Line ${index} of the docstring, with words.`).join('\n');
    const code = Array.from({ length: 80 }, (_, index) => `    value_${index} = compute(${index})  # step ${index}`).join('\n');
    const open = `Before.\n\n\`\`\`python\ndef handler(event):\n    """Handle it.\n${docstring}\n    """\n${code}`;
    const closed = `${open}\n\`\`\`\n\nAfter the block, with **bold**.`;
    const whole = codeColours(render(<Markdown remarkPlugins={[remarkGfm]} rehypePlugins={[[rehypeHighlight, { detect: false }]]}>{closed}</Markdown>).container);
    cleanup();
    vi.stubGlobal('Worker', FakeWorker);
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const { container, rerender } = render(<ChatMarkdown text={open} links={false} streaming />);
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    held = [];
    // A stream's growth reaches the page at the start of a frame, with the frame's parse budget.
    await new Promise((resolve) => requestAnimationFrame(resolve));
    rerender(<ChatMarkdown text={closed} links={false} streaming />);
    expect([...container.querySelectorAll('strong')].at(-1)?.textContent).toBe('bold');
    expect(container.querySelector('.chat-markdown-plain')).toBeNull();
    await vi.waitFor(() => expect(sent.some((source) => source.startsWith('```python') && source.endsWith('**bold**.'))).toBe(true));
    for (const answer of held.splice(0)) answer();
    held = null;
    await vi.waitFor(() => expect(codeColours(container)).toEqual(whole), { timeout: 5000 });
  });

  it('ends the workers once they had nothing to parse for a while, and starts them again for the next text', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('Worker', FakeWorker);
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    render(<ChatMarkdown text={answer} links={false} />);
    const workers = started;
    expect(workers).toBeGreaterThan(0);
    // Answered, and a little rest: the workers stay for the next text.
    await vi.advanceTimersByTimeAsync(2000);
    expect(sent.length).toBe(markdownPieces(answer, { final: true }).sources.length - 1);
    expect(ended).toBe(0);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(ended).toBe(workers);
    cleanup();
    render(<ChatMarkdown text={`${filler}\n\nAnother answer.`} links={false} />);
    expect(started).toBe(workers * 2);
  });

  it('asks a worker for the pieces of a long answer only once they come near the view', async () => {
    const view = fakeIntersections();
    vi.stubGlobal('Worker', FakeWorker);
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const text = Array.from({ length: 300 }, (_, index) => `Far paragraph ${index} with **bold** words in it.`).join('\n\n');
    const pieces = markdownPieces(text, { final: true }).sources;
    render(<div className="chat-transcript-scroller"><ChatMarkdown text={text} links={false} /></div>);
    await nextTask();
    view.showOnly(() => false);
    await new Promise((resolve) => setTimeout(resolve, 50));
    // The end the page shows first: its last piece parsed on the page, the ones before it by a worker.
    expect([...sent].sort()).toEqual(pieces.slice(-4, -1).sort());
    view.showOnly((box) => (box as HTMLElement).dataset.piece === '0');
    await vi.waitFor(() => expect(sent).toContain(pieces[0]));
    expect(sent).toHaveLength(4);
  });

  it('hands a worker even the first piece of a text that must be read whole, and shows it once parsed', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const text = `Claim[^1].\n\n${filler}\n\n[^1]: The source.`;
    const { container } = render(<ChatMarkdown text={text} links={false} />);
    // Until then it holds its words plain.
    expect(container.querySelector('.chat-markdown-plain')?.textContent).toContain('Claim[^1].');
    await vi.waitFor(() => expect(sent).toEqual([text]));
    await vi.waitFor(() => expect(container.querySelector('.chat-markdown-plain')).toBeNull(), { timeout: 5000 });
    expect(container.querySelector('section[data-footnotes]')).toBeTruthy();
  });
});

describe('a long answer arriving in jumps', () => {
  const paragraphs = (name: string, count: number) =>
    Array.from({ length: count }, (_, index) => `${name} paragraph ${index} with **bold** words and some more words to fill it.`).join('\n\n');

  it('keeps showing the text as it was until a worker parsed its new end, then shows that end formatted, never as its source', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    // The page holds the text shown for a quarter second at most: the page's
    // clock stands still here, so a loaded machine's slow frames do not end the hold.
    const stillClock = performance.now();
    const clock = vi.spyOn(performance, 'now').mockReturnValue(stillClock);
    held = [];
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const start = 'The answer begins with **bold**.';
    const { container, rerender } = render(<ChatMarkdown text={start} streaming />);
    const before = container.innerHTML;
    expect(container.querySelector('strong')?.textContent).toBe('bold');
    const ends: string[] = [];
    const observer = new MutationObserver(() => {
      for (const source of container.querySelectorAll('.chat-markdown-plain')) ends.push(source.textContent);
    });
    observer.observe(container, { childList: true, subtree: true, characterData: true });
    const grown = `${start}\n\n${paragraphs('Grown', 200)}`;
    rerender(<ChatMarkdown text={grown} streaming />);
    // The frames until the workers answer show the text as it was.
    for (let frame = 0; frame < 3; frame += 1) await nextTask();
    expect(container.innerHTML).toBe(before);
    for (const answer of held.splice(0)) answer();
    held = null;
    await vi.waitFor(() => expect(container.textContent).toContain('Grown paragraph 199 with bold'), { timeout: 5000 });
    const last = [...container.querySelectorAll('strong')].at(-1)?.parentElement?.textContent;
    expect(last).toBe('Grown paragraph 199 with bold words and some more words to fill it.');
    observer.disconnect();
    clock.mockRestore();
    const endPieces = markdownPieces(grown).sources.slice(-4);
    expect(ends.filter((text) => endPieces.includes(text))).toEqual([]);
  });

  it('shows a short streaming text as it grows, at once', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    held = [];
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const { container, rerender } = render(<ChatMarkdown text="one" streaming />);
    // A stream's growth reaches the page once a frame, each frame with a parse budget of its own.
    await new Promise((resolve) => requestAnimationFrame(resolve));
    rerender(<ChatMarkdown text="one **two**" streaming />);
    expect(container.querySelector('strong')?.textContent).toBe('two');
  });

  // A long text shown, whose pieces the workers take a few at a time while the rest wait.
  async function showLongText() {
    vi.stubGlobal('Worker', FakeWorker);
    held = [];
    const { ChatMarkdown } = await import('../../src/pages/chat/ChatMarkdown');
    const first = paragraphs('First', 300);
    const view = render(<ChatMarkdown text={first} links={false} />);
    await nextTask();
    return { ChatMarkdown, firstPieces: markdownPieces(first, { final: true }).sources, view };
  }

  it('sends a worker the end of the text asked for last before the pieces that wait from earlier', async () => {
    const { ChatMarkdown, firstPieces, view } = await showLongText();
    // Each worker has a few pieces at a time, the end of the text first; the rest wait.
    expect(sent.length).toBeLessThan(firstPieces.length - 1);
    expect(sent).toEqual(firstPieces.slice(0, -1).reverse().slice(0, sent.length));
    // The first text's pieces not sent yet wait on (it would ask for them again each frame while shown).
    view.unmount();
    const second = paragraphs('Second', 300);
    render(<ChatMarkdown text={second} links={false} />);
    await nextTask();
    const asked = sent.length;
    held?.shift()?.();
    // The page parses the new text's last piece itself; the piece before it goes next.
    expect(sent.slice(asked)).toEqual([markdownPieces(second, { final: true }).sources.at(-2)]);
  });

  it('moves a piece that waits from earlier up to where a newer text asks for it', async () => {
    const { ChatMarkdown, firstPieces, view } = await showLongText();
    const waitingPiece = firstPieces[0] as string;
    expect(sent).not.toContain(waitingPiece);
    view.unmount();
    // A newer text that holds it: its pieces go to the workers end first, the waiting one among them.
    const second = `${waitingPiece}${paragraphs('Second', 45)}`;
    render(<ChatMarkdown text={second} links={false} />);
    await nextTask();
    const asked = sent.length;
    const expected = markdownPieces(second, { final: true }).sources.slice(0, -1).reverse();
    expect(expected.at(-1)).toBe(waitingPiece);
    for (let answer = 0; answer < expected.length; answer += 1) held?.shift()?.();
    expect(sent.slice(asked)).toEqual(expected);
  });
});
