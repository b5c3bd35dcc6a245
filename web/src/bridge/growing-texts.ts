// The texts of event fields that grow from one event to the next (a streamed
// answer's text, each event the whole text so far), as this page holds them.
// The native side sends a growing field's added characters with the length of
// what the page holds (`kept`) when they extend it, and the whole text
// otherwise (`kept` -1); the page's listeners always get the whole text.
export interface GrowingDelivery {
  grows: string; // the payload's field that grows; empty: a whole payload the page holds nothing of
  kept: number;
}

export class GrowingTexts {
  private readonly held = new Map<string, string>();

  // The payload with its growing field whole again; undefined when the page
  // does not hold the text the added characters extend (a broken rule: logged).
  rebuild(event: string, payload: unknown, delivery: GrowingDelivery): { payload: unknown } | undefined {
    if (!delivery.grows || payload === null || typeof payload !== 'object') return { payload };
    const fields = payload as Record<string, unknown>;
    const piece = fields[delivery.grows];
    if (typeof piece !== 'string') return { payload };
    const key = `${event}\n${delivery.grows}`;
    let text = piece;
    if (delivery.kept >= 0) {
      const held = this.held.get(key);
      if (held === undefined || held.length !== delivery.kept) {
        console.error(`${event}: added text for ${delivery.kept} characters, the page holds ${held?.length ?? 'none'}`);
        return undefined;
      }
      text = held + piece;
    }
    this.held.set(key, text);
    return { payload: { ...fields, [delivery.grows]: text } };
  }
}
