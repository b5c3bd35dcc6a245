// A manual proxy address the network layer can use: an HTTP, HTTPS, SOCKS5
// or SOCKS5H URL with a host; the SOCKS schemes need an explicit port.
export function isValidProxyUrl(address: string): boolean {
  const trimmed = address.trim();
  if (!trimmed) return false;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return false;
  }
  const scheme = url.protocol.slice(0, -1).toLowerCase();
  if (!['http', 'https', 'socks5', 'socks5h'].includes(scheme)) return false;
  if (!url.hostname) return false;
  // The SOCKS schemes have no default port.
  if (scheme.startsWith('socks') && !url.port) return false;
  return true;
}
