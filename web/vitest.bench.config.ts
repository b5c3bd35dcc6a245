import { defineConfig } from 'vitest/config';

// Page benchmarks: like the browser tests, Debian's Chromium against the
// end-to-end host (ORVANE_E2E_HOST); they print their figures and assert nothing.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/**/*.bench.ts'],
    testTimeout: 600_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
