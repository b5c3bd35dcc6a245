import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { contentSecurityPolicyPlugin } from './build/content-security-policy';

// One page per window; the entry names become the asset names ("main-<tag>.js").
const pages = {
  main: 'index.html',
  overlay: 'overlay.html',
  'tray-menu': 'tray-menu.html',
  notification: 'notification.html',
  'agent-log': 'agent-log.html',
};

export default defineConfig({
  plugins: [react(), contentSecurityPolicyPlugin()],
  build: {
    target: 'es2022',
    // Pages never load remote content; the build writes only what the asset table embeds.
    modulePreload: { polyfill: false },
    // The Markdown editor (ProseMirror and the link tooltip's view layer) is one
    // chunk of about 530 kB, loaded when a page first shows it; the Markdown
    // parser it shares with the chat page is a chunk of its own.
    chunkSizeWarningLimit: 700,
    rollupOptions: {
      input: Object.fromEntries(Object.entries(pages).map(([name, file]) => [name, resolve(__dirname, file)])),
    },
  },
  // A worker has no document: the entity decoder the Markdown parser uses
  // comes in its build for workers (a table), not the page's (which asks the DOM).
  worker: {
    plugins: () => [{
      name: 'orvane-worker-entity-decoder',
      enforce: 'pre',
      resolveId: (source) => (source === 'decode-named-character-reference' ? createRequire(import.meta.url).resolve(source) : null),
    }],
  },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // A shared, busy machine may take seconds for a first render or a type check.
    testTimeout: 30_000,
    // A worker per processor: a file spends most of its time setting up its
    // page environment, and vitest's default of one processor fewer leaves a
    // two-processor machine running the files one at a time.
    maxWorkers: '100%',
  },
});
