#include "net/system_proxy.h"

#include <gio/gio.h>

namespace orvane::net {

std::string resolve_system_proxy(std::string_view url) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  const std::string uri(url);
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver, uri.c_str(), nullptr, &error);
  if (!proxies) {
    g_clear_error(&error);
    return "";
  }
  std::string chosen;
  for (gchar** entry = proxies; *entry; ++entry) {
    const std::string_view proxy(*entry);
    if (proxy.starts_with("direct://")) break;
    // GIO names a SOCKS proxy of unknown version "socks"; version 5 is what desktops mean.
    if (proxy.starts_with("socks://")) {
      chosen = "socks5://" + std::string(proxy.substr(8));
      break;
    }
    if (proxy.starts_with("http://") || proxy.starts_with("https://") || proxy.starts_with("socks5://") ||
        proxy.starts_with("socks5h://") || proxy.starts_with("socks4://") || proxy.starts_with("socks4a://")) {
      chosen = std::string(proxy);
      break;
    }
  }
  g_strfreev(proxies);
  return chosen;
}

}  // namespace orvane::net
