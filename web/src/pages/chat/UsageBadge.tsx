import { t } from '../../i18n/translate';
import { ACCOUNT_PROVIDER } from '../model/providers/asr-table';
import { llmProvider } from '../model/providers/llm-table';
import type { ChatTokenUsage } from '../../bridge/native.generated';
import { formatDuration, formatTokens } from './usage';

function modelName(provider: string | null | undefined, model: string): string {
  return llmProvider(provider ?? '')?.presets.find((preset) => preset.id === model)?.name ?? model;
}

// The row under an answer: model, then credits or token counts, then the time taken.
export function UsageBadge({ usage, provider, model }: { usage: ChatTokenUsage; provider?: string | null; model?: string | null }) {
  const pairs: [string, string][] = [];
  if (model?.trim()) pairs.push([t('chat.usage.model'), modelName(provider, model)]);
  if (provider === ACCOUNT_PROVIDER && typeof usage.credits === 'number') {
    pairs.push([t('chat.usage.credits'), t('chat.usage.creditsValue', { count: usage.credits.toLocaleString('zh-CN', { maximumFractionDigits: 2 }) })]);
  } else {
    pairs.push([t('chat.usage.input'), formatTokens(usage.input)]);
    pairs.push([t('chat.usage.output'), formatTokens(usage.output)]);
    pairs.push([t('chat.usage.cache'), formatTokens((usage.cache_read ?? 0) + (usage.cache_write ?? 0))]);
  }
  if (typeof usage.elapsed_ms === 'number') pairs.push([t('chat.usage.time'), formatDuration(usage.elapsed_ms)]);
  return (
    <span className="chat-usage">
      {pairs.map(([label, value]) => (
        <span key={label} className="chat-usage-pair"><span className="chat-usage-label">{label}</span> {value}</span>
      ))}
    </span>
  );
}
