import { t } from '../../i18n/translate';
import { ChatMarkdown, type KnowledgeLinkHandler } from './ChatMarkdown';
import type { ContentBlock } from './message-text';

type ImageBlock = Extract<ContentBlock, { type: 'image' }>;

function imageAddress(block: ImageBlock): string | null {
  return block.source.type === 'base64' ? `data:${block.source.media_type};base64,${block.source.data}` : null;
}

// The text and image blocks of a message, in order; tool and reasoning blocks
// never show. `streaming`: the text is still growing.
export function ContentBlocks({ blocks, streaming = false, onKnowledgeLink }: { blocks: ContentBlock[]; streaming?: boolean; onKnowledgeLink?: KnowledgeLinkHandler }) {
  return (
    <>
      {blocks.map((block, index) => {
        if (block.type === 'text') return <ChatMarkdown key={index} text={block.text} streaming={streaming} onKnowledgeLink={onKnowledgeLink} />;
        if (block.type !== 'image') return null;
        const address = imageAddress(block);
        return address
          ? <img key={index} className="chat-image" src={address} alt={t('chat.imageAlt')} loading="lazy" />
          : <em key={index} className="chat-image-unavailable">{t('chat.imageUnavailable')}</em>;
      })}
    </>
  );
}
