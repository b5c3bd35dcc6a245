import { createHash } from 'node:crypto';
import type { Plugin } from 'vite';

// The pages' content security policy: only the application's own origin (the
// desktop's app scheme, or the loopback host that serves the same pages in
// browser tests) and the page's own inline blocks, each allowed by its hash.
const APP_SCHEME = 'orvane-app:';

function inlineHashes(html: string, tag: 'script' | 'style'): string[] {
  const pattern = new RegExp(`<${tag}(?![^>]*\\bsrc=)[^>]*>([\\s\\S]*?)</${tag}>`, 'g');
  return [...html.matchAll(pattern)].map(
    (match) => `'sha256-${createHash('sha256').update(match[1] ?? '').digest('base64')}'`,
  );
}

export function contentSecurityPolicy(html: string): string {
  const own = `'self' ${APP_SCHEME}`;
  return [
    `default-src ${own}`,
    `script-src ${own} ${inlineHashes(html, 'script').join(' ')}`.trim(),
    `style-src ${own} ${inlineHashes(html, 'style').join(' ')}`.trim(),
    `img-src ${own} data: blob:`,
    // Recordings play from temporary object addresses of the bytes a command returned.
    `media-src ${own} blob:`,
    `font-src ${own} data:`,
    `connect-src ${own}`,
    `object-src 'none'`,
    // The sign-in dialog frames the account service's remote QR page; the
    // desktop's navigation rule lets frames load http only in tests, where a
    // stand-in on the loopback host serves that page.
    `frame-src https: http://127.0.0.1:*`,
    `base-uri 'none'`,
    `form-action 'none'`,
  ].join('; ');
}

export function contentSecurityPolicyPlugin(): Plugin {
  return {
    name: 'orvane-content-security-policy',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        const meta = `<meta http-equiv="Content-Security-Policy" content="${contentSecurityPolicy(html)}" />`;
        return html.replace(/(<meta charset="UTF-8" \/>)/, `$1\n    ${meta}`);
      },
    },
  };
}
