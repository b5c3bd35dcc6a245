// The home page's timeline with a full Total Recall store: 2,000 dictation
// records and 500 episodes of 20 events each. Measured in the page: from the
// arrival of the last of the two lists to the first screen drawn, and from the
// arrival of a "total-recall-episode-updated" event to the updated card drawn.
import { it } from 'vitest';
import { browserSession, openFrame } from '../tests/browser/harness';
import { EVENT_SPACING_MS, recallEvent, recallStore } from '../tests/browser/recall-store';

declare global {
  interface Window {
    updateArrived: number;
    firstScreen: Promise<{ afterLists: number; afterStart: number }>;
    updateDrawn: Promise<{ committed: number; drawn: number }>;
  }
}

const session = browserSession();
const RECORDS = 2_000;
const EPISODES = 500;
const EVENTS = 20;
const UPDATES = 30;
const MINUTE = 60_000;
const NOW = Date.now();

// The newest episode ends half an hour ago; one ends every hour before it.
const episodeEnd = (index: number) => NOW - 30 * MINUTE - index * 60 * MINUTE;
const episodeStart = (index: number) => episodeEnd(index) - (EVENTS - 1) * EVENT_SPACING_MS;

// A record every 15 minutes and an episode every hour, going back from now:
// the two kinds interleave over three weeks.
function store(): { history: unknown[]; files: Record<string, Buffer> } {
  const seconds = Math.floor(NOW / 1000);
  const history = Array.from({ length: RECORDS }, (_, index) => ({
    id: `record${index}`, text: `第 ${index} 条听写，说了一句话。`, timestamp: seconds - 60 - index * 900, audio_file: '',
    duration_ms: 3_000, status: 'success', record_type: 'voice_input',
  }));
  const episodes = Array.from({ length: EPISODES }, (_, index) => ({ id: `episode${index}`, start: episodeStart(index), events: EVENTS }));
  return { history, files: recallStore(episodes) };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

it('renders a timeline of 2,000 records and 500 episodes and follows episode updates', async () => {
  const { history, files } = store();
  const config = { config_version: 3, theme: 'light', unified_hotkey_mode: 'ShortPressRecord' };
  const { host, context } = await session.start(JSON.stringify(config), { history, files });
  // Before the page's scripts: the first screen is the first frame after both
  // lists are in and an episode card and a record card are in the document.
  await context.addInitScript(() => {
    window.firstScreen = new Promise((resolve) => {
      const check = () => {
        if (!document.querySelector('.recall-episode-card') || !document.querySelector('.history-card[data-record-id]')) return;
        observer.disconnect();
        requestAnimationFrame(() => {
          const drawn = performance.now();
          const arrived = performance.getEntriesByType('resource')
            .filter((entry) => /cmd=(get_transcriptions|list_total_recall_episodes)/.test(entry.name))
            .map((entry) => (entry as PerformanceResourceTiming).responseEnd);
          resolve({ afterLists: drawn - Math.max(...arrived), afterStart: drawn });
        });
      };
      const observer = new MutationObserver(check);
      document.addEventListener('DOMContentLoaded', () => observer.observe(document.body, { childList: true, subtree: true }));
    });
    // Listens before the bridge does, so it sees each event as it arrives.
    const Native = window.EventSource;
    window.EventSource = class extends Native {
      constructor(...args: ConstructorParameters<typeof EventSource>) {
        super(...args);
        this.addEventListener('message', (message: MessageEvent<string>) => {
          if (message.data.includes('"total-recall-episode-updated"')) window.updateArrived = performance.now();
        });
      }
    };
  });
  const page = await openFrame(context, host);
  const firstScreen = await page.evaluate(() => window.firstScreen);
  const sizes = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((entry) => /cmd=list_total_recall_episodes/.test(entry.name))
    .map((entry) => Math.round((entry as PerformanceResourceTiming).encodedBodySize / 1024)));

  // Each update adds an event to the newest episode and moves its end a minute on.
  const updateTimes: number[] = [];
  const drawTimes: number[] = [];
  for (let step = 1; step <= UPDATES; step += 1) {
    const end = episodeEnd(0) + step * MINUTE;
    const clock = (ms: number) => {
      const date = new Date(ms);
      return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
    };
    await page.evaluate((expected) => {
      window.updateDrawn = new Promise((resolve) => {
        const footer = () => document.querySelector('.recall-episode-card[data-episode-id="episode0"] .history-footer');
        const observer = new MutationObserver(() => {
          if (!footer()?.textContent.includes(expected)) return;
          const committed = performance.now() - window.updateArrived;
          observer.disconnect();
          requestAnimationFrame(() => resolve({ committed, drawn: performance.now() - window.updateArrived }));
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      });
    }, clock(end));
    const ids = Array.from({ length: EVENTS + step }, (_, index) => `episode0-ev${index + 1}`);
    await host.emit('total-recall-episode-updated', {
      kind: 'event', episode_id: 'episode0', activity_key: 'wechat:chat', app: 'wechat', start_ms: episodeStart(0),
      end_ms: end, event_ids: ids, status: 'open', event: recallEvent(`episode0-ev${EVENTS + step}`, end),
    });
    const { committed, drawn } = await page.evaluate(() => window.updateDrawn);
    updateTimes.push(committed);
    drawTimes.push(drawn);
  }
  console.log(`${RECORDS} records and ${EPISODES} episodes of ${EVENTS} events (episode list ${sizes.join(', ')} KB): ` +
    `first screen ${Math.round(firstScreen.afterLists)} ms after the lists arrived ` +
    `(${Math.round(firstScreen.afterStart)} ms after the page started); ${UPDATES} episode updates: committed in ` +
    `median ${median(updateTimes).toFixed(1)} ms, max ${Math.max(...updateTimes).toFixed(1)} ms; drawn in median ` +
    `${median(drawTimes).toFixed(1)} ms, max ${Math.max(...drawTimes).toFixed(1)} ms`);
});
