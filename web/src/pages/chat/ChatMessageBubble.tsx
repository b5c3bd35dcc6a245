import { memo, useState } from 'react';
import type { ChatMessage } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import type { KnowledgeLinkHandler } from './ChatMarkdown';
import { ContentBlocks } from './ContentBlocks';
import { CopyButton } from './CopyButton';
import { copyText, hasShownContent, isLongText, messageTime, userText } from './message-text';
import { UsageBadge } from './UsageBadge';
import { COMPACTION_SUMMARY } from './transcript-rows';

function UserBubble({ message, expanded, onExpandedChange, onKnowledgeLink }: BubbleProps) {
  const [confirming, setConfirming] = useState(false);
  if (!hasShownContent(message.content)) return null;
  const text = userText(message.content);
  const long = isLongText(text);
  const images = message.content.filter((block) => block.type === 'image');
  const time = messageTime(message.timestamp);
  const copy = copyText(message.content);
  return (
    <div className={confirming ? 'chat-message user confirming' : 'chat-message user'} tabIndex={-1} data-message-id={message.id}>
      <div className="chat-user-bubble">
        {text && <div className={long && !expanded ? 'chat-user-text clamped' : 'chat-user-text'}>{text}</div>}
        {long && (
          <button type="button" className="chat-expand" onClick={() => onExpandedChange(message.id, !expanded)}>
            {expanded ? `${t('chat.collapse')} ⌃` : `${t('chat.showMore')} ⌄`}
          </button>
        )}
        {images.length > 0 && <ContentBlocks blocks={images} onKnowledgeLink={onKnowledgeLink} />}
      </div>
      <div className="chat-message-meta">
        {time && <span className="chat-message-time">{time}</span>}
        {copy && <CopyButton text={copy} onConfirming={setConfirming} />}
      </div>
    </div>
  );
}

function AssistantMessage({ message, streaming, onKnowledgeLink }: BubbleProps) {
  const copy = copyText(message.content);
  return (
    <div className={streaming ? 'chat-message assistant streaming' : 'chat-message assistant'} data-message-id={message.id}>
      <ContentBlocks blocks={message.content} streaming={streaming} onKnowledgeLink={onKnowledgeLink} />
      {message.usage && (
        <div className="chat-answer-footer">
          <CopyButton text={copy} disabled={!copy} />
          <UsageBadge usage={message.usage} provider={message.provider} model={message.model} />
        </div>
      )}
      {message.error && message.error !== COMPACTION_SUMMARY && <div className="chat-message-error">{message.error}</div>}
    </div>
  );
}

interface BubbleProps {
  message: ChatMessage;
  // An answer still streaming in.
  streaming?: boolean;
  expanded: boolean;
  onExpandedChange: (id: string, expanded: boolean) => void;
  onKnowledgeLink?: KnowledgeLinkHandler;
}

// One stored message: the user's as a plain-text bubble, the assistant's as Markdown.
// Memoised, so a streaming update re-renders only the row that streams.
export const ChatMessageBubble = memo(function ChatMessageBubble(props: BubbleProps) {
  return props.message.role === 'user' ? <UserBubble {...props} /> : <AssistantMessage {...props} />;
});
