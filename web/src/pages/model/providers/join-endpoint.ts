// The address a request goes to: the endpoint without trailing slashes, then
// the path unless the endpoint already ends with it.
export function joinEndpoint(endpoint: string, path?: string): string {
  const base = endpoint.trim().replace(/\/+$/, '');
  if (!path) return base;
  const suffix = path.startsWith('/') ? path : `/${path}`;
  return base.endsWith(suffix) ? base : base + suffix;
}
