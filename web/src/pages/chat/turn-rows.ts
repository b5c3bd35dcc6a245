import { useMemo, useRef } from 'react';
import type { ChatMessage } from '../../bridge/native.generated';
import { transientId } from './chat-state';
import { userText } from './message-text';

// The transcript's rows: one per displayed message and one for the running turn.
//
// When a turn ends, the stored answer that the reload brings replaces the
// turn's row. A long answer is thousands of elements: taking the turn's row
// down and building the answer's anew would hold a frame for both. So an answer
// whose text goes on from the one the turn showed last takes over the turn's row key and
// that bubble's key, and renders where the turn rendered (see TranscriptList):
// the page keeps what it drew and only adds what the stored answer has more.

export type Row =
  | { kind: 'message'; key: string; message: ChatMessage; bubbleKey?: string }
  | { kind: 'active-turn'; key: string };

const TURN_KEY = '__active_turn__';

interface TurnEnd {
  rowKey: string;
  bubbleKey: string;
  text: string;
}

// The running turn's bubbles: the transient ones, then the text streaming now.
export function turnBubbles(transientMessages: ChatMessage[], streamingText: string): ChatMessage[] {
  if (!streamingText) return transientMessages;
  const streaming: ChatMessage = { id: transientId(transientMessages.length), role: 'assistant', content: [{ type: 'text', text: streamingText }], timestamp: 0 };
  return [...transientMessages, streaming];
}

export function useTranscriptRows(displayed: ChatMessage[], bubbles: ChatMessage[], activeTurn: boolean): Row[] {
  const turns = useRef(0);
  const wasActive = useRef(false);
  const turnEnd = useRef<TurnEnd | null>(null);
  const inherited = useRef(new Map<string, { rowKey: string; bubbleKey: string }>());

  // Each turn has a row key of its own: an answer keeps the key it took over
  // while the next turn runs below it.
  if (activeTurn && !wasActive.current) {
    turns.current += 1;
    turnEnd.current = null;
  }
  wasActive.current = activeTurn;
  const turnKey = `${TURN_KEY}${turns.current}`;
  const last = bubbles.at(-1);
  if (activeTurn && last) turnEnd.current = { rowKey: turnKey, bubbleKey: last.id, text: userText(last.content) };

  const answer = displayed.at(-1);
  const end = turnEnd.current;
  if (!activeTurn && end) {
    turnEnd.current = null;
    // The last text the page drew may be short of the stored answer: the
    // stream's last delta, its end and the reload can all reach the state
    // before the page renders again.
    if (answer?.role === 'assistant' && !inherited.current.has(answer.id) && userText(answer.content).startsWith(end.text)) {
      inherited.current.set(answer.id, { rowKey: end.rowKey, bubbleKey: end.bubbleKey });
    }
  }

  return useMemo<Row[]>(() => [
    ...displayed.map((message): Row => {
      const keys = inherited.current.get(message.id);
      return keys ? { kind: 'message', key: keys.rowKey, message, bubbleKey: keys.bubbleKey } : { kind: 'message', key: message.id, message };
    }),
    ...(activeTurn ? [{ kind: 'active-turn', key: turnKey } as const] : []),
  ], [displayed, activeTurn, turnKey]);
}
