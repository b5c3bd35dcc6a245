import { invoke, listen } from '../bridge/bridge';

// Usage events go to the native side, which reports them and confirms with
// "analytics-success" or "analytics-failed". Only a confirmation marks an event
// as sent, so an unconfirmed event goes out again at the next occasion.

const ONCE_EVER_EVENTS = new Set(['ai_correction_enabled', 'ai_correction_success']);
const MARK_PREFIX = 'analytics_';

export function localDate(now: Date = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

function readMark(event: string): string | null {
  try {
    return localStorage.getItem(MARK_PREFIX + event);
  } catch {
    return null;
  }
}

export function canSendEvent(event: string): boolean {
  const mark = readMark(event);
  if (ONCE_EVER_EVENTS.has(event)) return mark === null;
  return mark !== localDate();
}

export function markEventSent(event: string): void {
  try {
    localStorage.setItem(MARK_PREFIX + event, ONCE_EVER_EVENTS.has(event) ? 'true' : localDate());
  } catch {
    // Without storage the event is simply sent again.
  }
}

export function hasMark(event: string): boolean {
  return readMark(event) !== null;
}

export class AnalyticsClient {
  private userId: string | null = null;
  private initPromise: Promise<void> | null = null;
  private listenersSetup = false;

  init(): Promise<void> {
    this.initPromise ??= this.doInit();
    return this.initPromise;
  }

  private async requestUserId(): Promise<void> {
    try {
      const id = await invoke('get_user_id');
      this.userId = id || null;
    } catch (error) {
      console.error('[Analytics] Failed to get user ID:', error);
      this.userId = null;
    }
  }

  private async doInit(): Promise<void> {
    await this.requestUserId();
    if (this.userId) console.log('[Analytics] Initialized with local anonymous identity');
    else console.log('[Analytics] No user ID available, events will be skipped');
    if (this.listenersSetup) return;
    this.listenersSetup = true;
    try {
      await listen('analytics-success', ({ payload }) => {
        console.log(`[Analytics] Event sent successfully (confirmed by backend): ${payload.event_name}`);
        markEventSent(payload.event_name);
      });
      await listen('analytics-failed', ({ payload }) => {
        console.warn(`[Analytics] Event failed (will retry next time): ${payload.event_name}`, payload.error);
      });
    } catch (error) {
      console.error('[Analytics] Failed to listen for confirmations:', error);
    }
  }

  async sendEvent(event: string, extra?: Record<string, unknown>): Promise<void> {
    await this.init();
    if (!this.userId) {
      console.log(`[Analytics] No user ID, attempting to reinitialize for event: ${event}`);
      await this.requestUserId();
      if (!this.userId) {
        console.log(`[Analytics] Still no user ID after reinit, skipping event: ${event}`);
        return;
      }
    }
    if (!canSendEvent(event)) {
      console.log(`[Analytics] Event already sent today or lifetime limit reached: ${event}`);
      return;
    }
    console.log(`[Analytics] Sending event: ${event}`, extra);
    try {
      await invoke('send_analytics_event', { eventName: event, extra });
      console.log(`[Analytics] Event sent to backend, waiting for confirmation: ${event}`);
    } catch (error) {
      console.error(`[Analytics] Failed to invoke send_analytics_event for '${event}':`, error);
    }
  }
}

export const analytics = new AnalyticsClient();
export const sendEvent = (event: string, extra?: Record<string, unknown>) => analytics.sendEvent(event, extra);
