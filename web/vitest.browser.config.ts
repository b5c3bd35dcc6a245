import { defineConfig } from 'vitest/config';
import { scaled } from './tests/browser/time-scale';

// Browser tests: Debian's Chromium drives the built pages against the
// end-to-end host (ORVANE_E2E_HOST), which serves them on 127.0.0.1.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    testTimeout: scaled(30_000),
    hookTimeout: scaled(30_000),
    // A busy machine may take more than the default second to deliver an event to a page.
    expect: { poll: { timeout: scaled(10_000) } },
    // Two files at once: each starts its own host and browser, and most of a
    // test is waiting for a page, so two share even a two-processor machine.
    fileParallelism: true,
    minWorkers: 1,
    maxWorkers: 2,
  },
});
