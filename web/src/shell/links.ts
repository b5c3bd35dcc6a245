// The maker's pages that the frame opens in the system browser.
export const MAKER_LINKS = {
  helpCenter: 'https://orvane.app/help',
  feedback: 'https://orvane.app/feedback',
  changelog: 'https://orvane.app/changelog',
  cantInput: 'https://orvane.app/help/windows-input',
  mobileDownload: 'https://orvane.app/mobile',
  communityQr: 'https://orvane.app/assets/usergroup.jpg',
} as const;
