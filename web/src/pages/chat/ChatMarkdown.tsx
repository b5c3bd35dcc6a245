import { memo, useMemo, type ReactNode } from 'react';
import Markdown, { type Components, type Options } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import { invoke } from '../../bridge/bridge';
import { t } from '../../i18n/translate';
import { isOwnAddress, isWebAddress, knowledgeLinkTarget, type KnowledgeLinkTarget } from './links';
import { markdownBlocks } from './markdown-blocks';

export type KnowledgeLinkHandler = (target: KnowledgeLinkTarget) => void;

// GitHub-flavoured Markdown with highlighted code blocks (the common grammar
// set, no guessing). Raw HTML shows as text and URL attributes pass the
// renderer's default filter: nothing else sanitises, nothing else is needed.
const REMARK: Options['remarkPlugins'] = [remarkGfm];
// The highlighter builds its whole grammar set each time a processor takes it
// up, and the renderer makes a processor per render: it is built once here.
const highlight = rehypeHighlight({ detect: false });
const REHYPE: Options['rehypePlugins'] = [() => highlight];

export function openWebLink(url: string): void {
  invoke('plugin:opener|open_url', { url }).catch((error: unknown) => console.error('[ChatMarkdown] Failed to open link:', error));
}

// The plain text of a link's children.
function plainText(children: ReactNode): string {
  const parts: string[] = [];
  const walk = (node: ReactNode) => {
    if (typeof node === 'string' || typeof node === 'number') parts.push(String(node));
    else if (Array.isArray(node)) node.forEach(walk);
  };
  walk(children);
  return parts.join('').trim();
}

// A remote image would be fetched as soon as it renders, sending whatever its
// address carries to that server: any image the page does not serve itself
// stays a link until the user opens it.
const image: Components['img'] = ({ src, alt }) => {
  const address = typeof src === 'string' ? src : '';
  if (address && !isOwnAddress(address)) {
    return (
      <a href={address} className="chat-markdown-remote-image" title={address} onClick={(event) => {
        event.preventDefault();
        if (isWebAddress(address)) openWebLink(address);
      }}>
        🖼 {alt || address}
      </a>
    );
  }
  return <img src={address || undefined} alt={alt ?? ''} loading="lazy" />;
};

function answerComponents(onKnowledgeLink: KnowledgeLinkHandler | undefined): Components {
  return {
    img: image,
    a({ href, title, children }) {
      const target = knowledgeLinkTarget(href, plainText(children));
      return (
        <a href={href} title={target ? t('chat.knowledgePreview.viewFile') : title} className={target ? 'chat-markdown-file-link' : undefined}
          onClick={(event) => {
            event.preventDefault();
            if (target && onKnowledgeLink) onKnowledgeLink(target);
            else if (href && isWebAddress(href)) openWebLink(href);
          }}>
          {children}
        </a>
      );
    },
  };
}

const PREVIEW_COMPONENTS: Components = { img: image };

// One parsed piece; unchanged text is not parsed again.
const MarkdownPart = memo(function MarkdownPart({ text, components }: { text: string; components: Components }) {
  return <Markdown remarkPlugins={REMARK} rehypePlugins={REHYPE} components={components}>{text}</Markdown>;
});

// An answer's Markdown; `links` replaces links with the chat's own (the
// knowledge preview renders without them). While `streaming`, the text is
// parsed block by block and only the growing last block again on each frame:
// a long answer would otherwise be parsed whole many times a second.
export const ChatMarkdown = memo(function ChatMarkdown({ text, links = true, streaming = false, onKnowledgeLink }: {
  text: string; links?: boolean; streaming?: boolean; onKnowledgeLink?: KnowledgeLinkHandler;
}) {
  const components = useMemo(() => (links ? answerComponents(onKnowledgeLink) : PREVIEW_COMPONENTS), [links, onKnowledgeLink]);
  const parts = streaming ? markdownBlocks(text) : [text];
  return (
    <div className="chat-markdown">
      {parts.map((part, index) => <MarkdownPart key={index} text={part} components={components} />)}
    </div>
  );
});
