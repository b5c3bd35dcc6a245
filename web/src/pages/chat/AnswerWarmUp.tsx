import { useEffect, useState } from 'react';
import type { ChatMessage } from '../../bridge/native.generated';
import { ChatMessageBubble } from './ChatMessageBubble';
import { WARM_UP_TEXT } from './markdown-grammar';
import { ConversationPieces } from './parsed-markdown';
import { StatusLine } from './StatusLine';

// The first answer after a start would draw what no frame has drawn before:
// the renderer's and the highlighter's first runs on the page, the fonts of
// bold, code and Chinese text, a streaming answer, an answer's footer. A
// sample of each is drawn once, out of sight, when the page is idle before
// the first question, and taken away two frames later.
const SAMPLE: ChatMessage = {
  id: '__warm_up__', role: 'assistant', content: [{ type: 'text', text: WARM_UP_TEXT }], timestamp: 0,
  model: 'warm-up', usage: { input: 1, output: 1, elapsed_ms: 1 } as ChatMessage['usage'],
};
const STREAMING: ChatMessage = { ...SAMPLE, id: '__warm_up_streaming__', usage: null };
const NOOP = () => undefined;

export function AnswerWarmUp({ idle }: { idle: boolean }) {
  const [stage, setStage] = useState<'waiting' | 'drawing' | 'done'>('waiting');
  useEffect(() => {
    if (!idle || stage !== 'waiting') return undefined;
    const timer = setTimeout(() => setStage('drawing'), 0);
    return () => clearTimeout(timer);
  }, [idle, stage]);
  useEffect(() => {
    if (stage !== 'drawing') return undefined;
    let frame = requestAnimationFrame(() => (frame = requestAnimationFrame(() => setStage('done'))));
    return () => cancelAnimationFrame(frame);
  }, [stage]);
  if (stage !== 'drawing') return null;
  return (
    <div className="chat-warm-up" aria-hidden="true">
      {/* Parsed for itself alone: nothing of it stays in the conversation. */}
      <ConversationPieces.Provider value={null}>
        <div className="chat-active-turn">
          <ChatMessageBubble message={STREAMING} streaming expanded={false} onExpandedChange={NOOP} />
          <StatusLine activity={null} phase="thinking" steps={[]} explanation={null} />
        </div>
        <ChatMessageBubble message={SAMPLE} expanded={false} onExpandedChange={NOOP} />
      </ConversationPieces.Provider>
    </div>
  );
}
