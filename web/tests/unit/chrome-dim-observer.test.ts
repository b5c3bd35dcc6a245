import { expect, it, vi } from 'vitest';
import { installChromeDimObserver } from '../../src/shell/chrome-dim-observer';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// What the native frame was last told, after the page's mutations so far.
async function lastDim(send: ReturnType<typeof vi.fn>): Promise<boolean | undefined> {
  await settle();
  await settle();
  return send.mock.calls.at(-1)?.[0] as boolean | undefined;
}

it('dims the window frame while a fixed overlay or backdrop is in the page, however deep it is added or removed', async () => {
  const send = vi.fn((_dim: boolean) => Promise.resolve());
  installChromeDimObserver(send);
  expect(await lastDim(send)).toBe(false);

  const page = document.createElement('div');
  page.innerHTML = '<section><div class="dialog-overlay open" style="position: fixed"></div></section>';
  document.body.append(page);
  expect(await lastDim(send)).toBe(true);

  // Removing an ancestor removes the layer.
  page.remove();
  expect(await lastDim(send)).toBe(false);

  // Neither a class that only starts like one nor a layer that is not fixed dims.
  const lookalikes = document.createElement('div');
  lookalikes.innerHTML = '<div class="chat-overlay-hint" style="position: fixed"></div><div class="menu-backdrop"></div>';
  document.body.append(lookalikes);
  const backdrop = document.createElement('div');
  backdrop.className = 'sheet sheet-backdrop';
  backdrop.style.position = 'fixed';
  lookalikes.append(backdrop);
  expect(await lastDim(send)).toBe(true);
  expect(send.mock.calls.filter(([dim]) => dim)).toHaveLength(2);

  backdrop.remove();
  expect(await lastDim(send)).toBe(false);
});
