// The line icons of the pages: one 14-pixel stroke path each, drawn in the text colour.
export const ICON_PATHS = {
  trash: 'M2.5 4h9M5.5 4V2.5h3V4M3.5 4l.7 7.5h5.6l.7-7.5',
  arrowUp: 'M7 11.5v-9M3.5 6L7 2.5 10.5 6',
  check: 'M2.5 7.5l3 3 6-7',
  alert: 'M7 1.5l5.5 10h-11zM7 5.5v2.5M7 10h.01',
} as const;

export function Icon({ path }: { path: string }) {
  return (
    <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
      <path d={path} fill="none" stroke="currentColor" strokeWidth="1.3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
