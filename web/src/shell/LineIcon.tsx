// The line icons of the pages: one 14-pixel stroke path each, drawn in the text colour.
export const ICON_PATHS = {
  trash: 'M2.5 4h9M5.5 4V2.5h3V4M3.5 4l.7 7.5h5.6l.7-7.5',
  arrowUp: 'M7 11.5v-9M3.5 6L7 2.5 10.5 6',
  check: 'M2.5 7.5l3 3 6-7',
  alert: 'M7 1.5l5.5 10h-11zM7 5.5v2.5M7 10h.01',
  terminal: 'M1.5 2.5h11v9h-11zM4 5.5l2 1.5-2 1.5M7.5 9h2.5',
  file: 'M3 1.5h5l3 3v8H3zM8 1.5v3h3',
  pencil: 'M2 12l.6-2.6 6.9-6.9 2 2-6.9 6.9zM8.3 3.7l2 2',
  folder: 'M1.5 3.5h4l1 1.5h6v6.5h-11z',
  globe: 'M7 1.5a5.5 5.5 0 1 0 0 11 5.5 5.5 0 1 0 0-11zM1.5 7h11M7 1.5c-2 2.8-2 8.2 0 11M7 1.5c2 2.8 2 8.2 0 11',
  keyboard: 'M1.5 3.5h11v7h-11zM4 6h.01M6 6h.01M8 6h.01M10 6h.01M4.5 8.5h5',
  sparkle: 'M7 1.5l1.3 4.2 4.2 1.3-4.2 1.3L7 12.5 5.7 8.3 1.5 7l4.2-1.3z',
  wrench: 'M9 1.5a3.5 3.5 0 0 0-3.3 4.6L1.8 10l2.2 2.2 3.9-3.9A3.5 3.5 0 0 0 12.5 5l-2 2-2-.5-.5-2 2-2z',
  clipboard: 'M4.5 2.5H3v10h8v-10H9.5M5 1.5h4v2H5zM5 6.5h4M5 9h3',
  phone: 'M4 1.5h6v11H4zM6.5 10.5h1',
  user: 'M7 7a2.5 2.5 0 1 0 0-5 2.5 2.5 0 1 0 0 5zM2.5 12.5a4.5 4.5 0 0 1 9 0',
  clock: 'M7 1.5a5.5 5.5 0 1 0 0 11 5.5 5.5 0 1 0 0-11zM7 4v3l2 1.5',
  info: 'M7 1.5a5.5 5.5 0 1 0 0 11 5.5 5.5 0 1 0 0-11zM7 6.5v3.5M7 4.5h.01',
} as const;

export function Icon({ path }: { path: string }) {
  return (
    <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
      <path d={path} fill="none" stroke="currentColor" strokeWidth="1.3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
