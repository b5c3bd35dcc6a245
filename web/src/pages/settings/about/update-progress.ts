// Download progress of an update, from the native side's chunk events.

export interface UpdateProgress {
  downloaded: number;
  total: number;
}

function count(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;
}

export function addChunk(previous: UpdateProgress, chunkLength: unknown, contentLength: unknown): UpdateProgress {
  const total = count(contentLength) ?? previous.total;
  const downloaded = previous.downloaded + (count(chunkLength) ?? 0);
  return { total, downloaded: total > 0 ? Math.min(downloaded, total) : downloaded };
}

export function percent({ downloaded, total }: UpdateProgress): number {
  return total === 0 ? 0 : Math.min(100, Math.round((downloaded / total) * 100));
}

const UNITS = ['B', 'KB', 'MB', 'GB'];

export function formatSize(bytes: number): string {
  if (bytes === 0) return '0 B';
  let unit = 0;
  while (unit < UNITS.length - 1 && bytes >= 1024 ** (unit + 1)) unit++;
  return `${Number((bytes / 1024 ** unit).toFixed(2))} ${UNITS[unit]}`;
}
