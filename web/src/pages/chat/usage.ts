import type { ChatTokenUsage } from '../../bridge/native.generated';

// 999, 1.5K, 2.35M.
export function formatTokens(count: number): string {
  if (count < 1000) return String(Math.trunc(count));
  if (count < 1_000_000) return `${(count / 1000).toFixed(1)}K`;
  return `${(count / 1_000_000).toFixed(2)}M`;
}

// 999ms, 2.3s, 59s, 2m5s.
export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.max(0, Math.round(ms))}ms`;
  if (ms < 10_000) return `${(ms / 1000).toFixed(1)}s`;
  if (ms < 60_000) return `${Math.round(ms / 1000)}s`;
  const minutes = Math.floor(ms / 60_000);
  return `${minutes}m${Math.floor((ms - minutes * 60_000) / 1000)}s`;
}

const addOptional = (left: number | null | undefined, right: number | null | undefined) =>
  typeof left === 'number' || typeof right === 'number' ? (left ?? 0) + (right ?? 0) : undefined;

// A turn's usage: counts added, the elapsed time the larger one.
export function sumUsage(total: ChatTokenUsage | undefined, next: ChatTokenUsage | undefined): ChatTokenUsage | undefined {
  if (!next) return total;
  if (!total) return { ...next };
  const elapsed = [total.elapsed_ms, next.elapsed_ms].filter((value): value is number => typeof value === 'number');
  const sum: ChatTokenUsage = { input: total.input + next.input, output: total.output + next.output };
  const optional = {
    cache_read: addOptional(total.cache_read, next.cache_read),
    cache_write: addOptional(total.cache_write, next.cache_write),
    cost: addOptional(total.cost, next.cost),
    credits: addOptional(total.credits, next.credits),
    elapsed_ms: elapsed.length ? Math.max(...elapsed) : undefined,
  };
  for (const [key, value] of Object.entries(optional)) if (value !== undefined) (sum as unknown as Record<string, number>)[key] = value;
  return sum;
}
