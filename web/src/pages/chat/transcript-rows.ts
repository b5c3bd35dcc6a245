import type { ChatMessage, ChatTokenUsage } from '../../bridge/native.generated';
import { hasShownContent } from './message-text';
import { sumUsage } from './usage';

export const COMPACTION_SUMMARY = '__compaction_summary__';

const visible = (message: ChatMessage) => hasShownContent(message.content) || Boolean(message.error && message.error !== COMPACTION_SUMMARY);
const has = (message: ChatMessage, type: ChatMessage['content'][number]['type']) => message.content.some((block) => block.type === type);

// The stored messages as the transcript shows them: per turn the user's
// message and the final answer, which carries the turn's summed usage (the
// last turn's only once `hideTrailingUsage` is false).
export function displayedMessages(messages: ChatMessage[], hideTrailingUsage: boolean): ChatMessage[] {
  const shown: ChatMessage[] = [];
  let turnStart = 0;
  let lastAnswer = -1;
  let usage: ChatTokenUsage | undefined;
  const closeTurn = () => {
    const answer = shown[lastAnswer];
    if (answer && usage) shown[lastAnswer] = { ...answer, usage };
    usage = undefined;
    lastAnswer = -1;
  };
  for (const message of messages) {
    if (message.role === 'user') {
      if (has(message, 'tool_result') && !has(message, 'text')) continue;
      if (!visible(message)) continue;
      closeTurn();
      shown.push(message);
      turnStart = shown.length;
      continue;
    }
    usage = sumUsage(usage, message.usage ?? undefined);
    if (!visible(message)) continue;
    // A final answer replaces what the turn showed after its question.
    if (!has(message, 'tool_use') && !message.error) shown.splice(turnStart);
    shown.push({ ...message, usage: null });
    lastAnswer = shown.length - 1;
  }
  if (!hideTrailingUsage) closeTurn();
  return shown;
}
