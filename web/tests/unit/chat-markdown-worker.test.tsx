import { cleanup, render } from '@testing-library/react';
import Markdown from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markdownPieces } from '../../src/pages/chat/markdown-blocks';
import { treeJson } from '../../src/pages/chat/markdown-grammar';

// A worker as the page's: each piece sent is parsed and answered in a later task.
// `loads` false: its script never loads, and it reports an error instead.
const sent: string[] = [];
let loads = true;
class FakeWorker {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  constructor() {
    if (!loads) setTimeout(() => this.onerror?.({ message: 'no script' }));
  }
  postMessage(text: string) {
    sent.push(text);
    if (loads) setTimeout(() => this.onmessage?.({ data: { text, tree: treeJson(text) } }));
  }
  terminate() {}
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.resetModules();
  sent.length = 0;
});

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
    const { container } = render(<ChatMarkdown text={answer} links={false} />);
    await vi.waitFor(() => expect(shown(container)).toBe(whole), { timeout: 5000 });
    const pieces = markdownPieces(answer, { final: true });
    expect(pieces.length).toBeGreaterThan(4);
    // Asked of the worker: every piece but the last, which the page parses for the first frame.
    expect([...sent].sort()).toEqual(pieces.slice(0, -1).sort());
    // The same answer again (the stored one after the streamed one): nothing is asked again.
    cleanup();
    const again = render(<ChatMarkdown text={answer} links={false} />).container;
    await vi.waitFor(() => expect(shown(again)).toBe(whole), { timeout: 5000 });
    expect(sent).toHaveLength(pieces.length - 1);
  });
});
