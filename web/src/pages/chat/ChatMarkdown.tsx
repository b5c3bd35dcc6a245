import { memo, useMemo, type ReactNode } from 'react';
import Markdown, { type Components, type Options } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import { invoke } from '../../bridge/bridge';
import { t } from '../../i18n/translate';
import { isOwnAddress, isWebAddress, knowledgeLinkTarget, type KnowledgeLinkTarget } from './links';

export type KnowledgeLinkHandler = (target: KnowledgeLinkTarget) => void;

// GitHub-flavoured Markdown with highlighted code blocks (the common grammar
// set, no guessing). Raw HTML shows as text and URL attributes pass the
// renderer's default filter: nothing else sanitises, nothing else is needed.
const REMARK: Options['remarkPlugins'] = [remarkGfm];
const REHYPE: Options['rehypePlugins'] = [[rehypeHighlight, { detect: false }]];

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

// An answer's Markdown; `links` replaces links with the chat's own (the
// knowledge preview renders without them).
export const ChatMarkdown = memo(function ChatMarkdown({ text, links = true, onKnowledgeLink }: { text: string; links?: boolean; onKnowledgeLink?: KnowledgeLinkHandler }) {
  const components = useMemo(() => (links ? answerComponents(onKnowledgeLink) : PREVIEW_COMPONENTS), [links, onKnowledgeLink]);
  return (
    <div className="chat-markdown">
      <Markdown remarkPlugins={REMARK} rehypePlugins={REHYPE} components={components}>{text}</Markdown>
    </div>
  );
});
