// The maker's pages that the about section links to.
export const ABOUT_LINKS = {
  website: 'https://orvane.app',
  privacy: 'https://orvane.app/privacy',
  terms: 'https://orvane.app/terms',
} as const;
