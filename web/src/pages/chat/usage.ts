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

// The counts a turn adds up where either message has them.
const OPTIONAL_SUMS = ['cache_read', 'cache_write', 'cost', 'credits'] as const;

// A turn's usage: counts added, the elapsed time the larger one.
export function sumUsage(total: ChatTokenUsage | undefined, next: ChatTokenUsage | undefined): ChatTokenUsage | undefined {
  if (!next) return total;
  if (!total) return { ...next };
  const sum: ChatTokenUsage = { input: total.input + next.input, output: total.output + next.output };
  for (const key of OPTIONAL_SUMS) {
    const value = addOptional(total[key], next[key]);
    if (value !== undefined) sum[key] = value;
  }
  const elapsed = [total.elapsed_ms, next.elapsed_ms].filter((value): value is number => typeof value === 'number');
  if (elapsed.length) sum.elapsed_ms = Math.max(...elapsed);
  return sum;
}
