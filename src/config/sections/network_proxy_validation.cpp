/*
 * Parses the network section, then has the supplied check build both kinds of HTTP client for the
 * resulting mode, stopping at the first failure and prefixing its text with the client concerned.
 */
#include "config/sections/network_proxy_validation.h"

#include <string>

namespace orvane::config {

Result<void> validate_network_proxy_config(const std::optional<NetworkSettings>& network,
                                           const ProxyClientBuildCheck& build_client) {
  Result<ProxyMode> mode = parse_proxy_settings(network);
  if (!mode) return fail(mode.error());

  if (auto built = build_client(*mode, /*direct_routing=*/false); !built) {
    return fail("代理配置无效（system-proxy client）: " + built.error());
  }
  if (auto built = build_client(*mode, /*direct_routing=*/true); !built) {
    return fail("代理配置无效（no-proxy client）: " + built.error());
  }
  return {};
}

}  // namespace orvane::config
