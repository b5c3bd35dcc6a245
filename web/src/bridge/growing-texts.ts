// The payloads of a stream whose every event extends the one before (a
// streamed answer's text, each event the whole text so far), as this page
// holds them. The native side sends such a payload's JSON text from where it
// stops matching the last one, with the length of the last one's text that
// stays (`kept`), or whole (`kept` -1); the page's listeners always get the
// whole payload.
export interface GrowingDelivery {
  grows: string; // set: the payload is JSON text of a growing stream (the field that grows)
  kept: number;
}

export class GrowingTexts {
  private readonly held = new Map<string, string>();

  // The whole payload, read; undefined when the page does not hold the text
  // a piece follows (a broken rule: logged).
  rebuild(event: string, payload: unknown, delivery: GrowingDelivery): { payload: unknown } | undefined {
    if (!delivery.grows) return { payload };
    const key = `${event}\n${delivery.grows}`;
    let text = String(payload);
    if (delivery.kept >= 0) {
      const held = this.held.get(key);
      if (held === undefined || held.length < delivery.kept) {
        console.error(`${event}: a piece after ${delivery.kept} characters, the page holds ${held?.length ?? 'none'}`);
        return undefined;
      }
      text = held.slice(0, delivery.kept) + text;
    }
    this.held.set(key, text);
    try {
      return { payload: JSON.parse(text) as unknown };
    } catch (error) {
      console.error(`${event}: a growing payload that does not read`, error);
      return undefined;
    }
  }
}
