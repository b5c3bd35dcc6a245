// A Total Recall store as the browser tests and benchmarks seed it.

// An 8x8 PNG of one colour, as every picture.
export const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGMwaHiAFTEMLQkA5wJkAQ+XTigAAAAASUVORK5CYII=',
  'base64',
);

// The time between two events of an episode.
export const EVENT_SPACING_MS = 30_000;

// A captured event of the chat window "项目群", with its picture and thumbnail.
export const recallEvent = (id: string, at: number, trigger = 'click') => ({
  id, timestamp_ms: at, trigger, app: 'wechat', window: '项目群', screenshot_path: `memory/.total-recall/assets/${id}.jpg`,
  thumb_path: `memory/.total-recall/thumbs/${id}.jpg`, width: 8, height: 8, file_size: PNG.length, draft_related: false,
});

const dayKey = (ms: number) => {
  const date = new Date(ms);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
};

// Episodes in the Total Recall store, their events and the pictures the events name (a missing one where `missing`);
// `triggers` gives the first events' triggers, the others are clicks.
export function recallStore(episodes: { id: string; start: number; events: number; missing?: number; triggers?: string[] }[]): Record<string, Buffer> {
  const files: Record<string, string[]> = {};
  const pictures: Record<string, Buffer> = {};
  const line = (path: string, value: unknown) => (files[path] ??= []).push(JSON.stringify(value));
  for (const episode of episodes) {
    const ids = Array.from({ length: episode.events }, (_, index) => `${episode.id}-ev${index + 1}`);
    ids.forEach((id, index) => {
      const event = recallEvent(id, episode.start + index * EVENT_SPACING_MS, episode.triggers?.[index]);
      if (index !== episode.missing) pictures[event.screenshot_path] = PNG;
      pictures[event.thumb_path] = PNG;
      line(`memory/.total-recall/events/${dayKey(event.timestamp_ms)}.jsonl`, event);
    });
    line(`memory/.total-recall/episodes/${dayKey(episode.start)}.jsonl`, {
      id: episode.id, activity_key: 'wechat:chat', app: 'wechat', start_ms: episode.start,
      end_ms: episode.start + (episode.events - 1) * EVENT_SPACING_MS, event_ids: ids, status: 'closed', closed_reason: 'app_switch',
    });
  }
  return {
    ...pictures,
    ...Object.fromEntries(Object.entries(files).map(([path, lines]) => [path, Buffer.from(`${lines.join('\n')}\n`)])),
    'memory/.total-recall/episodes/.legacy-migrated.json': Buffer.from('{"version":1}'),
  };
}
