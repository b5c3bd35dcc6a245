// Which desktop the page runs on, judged from the browser's platform and user-agent strings.
function platformStrings(): [string, string] {
  if (typeof navigator === 'undefined') return ['', ''];
  // The platform string is what tells the desktops apart; it has no successor that every web view offers.
  // eslint-disable-next-line @typescript-eslint/no-deprecated
  return [navigator.platform, navigator.userAgent];
}

export function isMacPlatform(): boolean {
  const [platform, agent] = platformStrings();
  return ['Mac', 'iPhone', 'iPad', 'iPod'].some((word) => platform.includes(word) || agent.includes(word));
}

export function isWindowsPlatform(): boolean {
  const [platform, agent] = platformStrings();
  return platform.includes('Win') || agent.includes('Windows');
}
