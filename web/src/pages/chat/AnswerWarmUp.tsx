import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import type { ChatMessage } from '../../bridge/native.generated';
import { WARM_UP_TEXT } from './markdown-grammar';
import { TranscriptList } from './TranscriptList';

// The first turn after a start would draw what no frame has drawn before: the
// transcript with a question, a streaming answer and its status line, a
// finished answer with its footer; the renderer's and the highlighter's first
// runs on the page; the fonts of bold, code and Chinese text. A sample of each
// is drawn once, out of sight, when the page is idle before the first
// question, and taken away two frames later: a while after the page is
// mounted, with the window's first frames, and outside the page, which is
// kept hidden (and so laid out not at all) until it is opened.
const AFTER_MOUNT_MS = 1500;
const QUESTION: ChatMessage = { id: '__warm_up_question__', role: 'user', content: [{ type: 'text', text: '示例 sample' }], timestamp: 0 };
const ANSWER: ChatMessage = {
  id: '__warm_up_answer__', role: 'assistant', content: [{ type: 'text', text: WARM_UP_TEXT }], timestamp: 0,
  model: 'warm-up', usage: { input: 1, output: 1, elapsed_ms: 1 } as ChatMessage['usage'],
};
const MESSAGES = [QUESTION, ANSWER];

export function AnswerWarmUp({ idle }: { idle: boolean }) {
  const [stage, setStage] = useState<'waiting' | 'drawing' | 'done'>('waiting');
  useEffect(() => {
    if (!idle || stage !== 'waiting') return undefined;
    const timer = setTimeout(() => setStage('drawing'), AFTER_MOUNT_MS);
    return () => clearTimeout(timer);
  }, [idle, stage]);
  useEffect(() => {
    if (stage !== 'drawing') return undefined;
    let frame = requestAnimationFrame(() => (frame = requestAnimationFrame(() => setStage('done'))));
    return () => cancelAnimationFrame(frame);
  }, [stage]);
  if (stage !== 'drawing') return null;
  return createPortal(
    <div className="chat-page chat-warm-up" aria-hidden="true">
      <TranscriptList messages={MESSAGES} visible={false} initialising={false} transientMessages={[]} streamingText={WARM_UP_TEXT}
        pendingCalls={[]} planSteps={[]} planExplanation={null} activity={[]} phase="streaming" hideTrailingUsage={false} />
    </div>,
    document.body,
  );
}
