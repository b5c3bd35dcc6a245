#pragma once
// The check a configuration save runs on a changed `network` section.
#include <functional>
#include <optional>

#include "config/sections/network_settings.h"
#include "config/sections/proxy_mode.h"
#include "core/result.h"

namespace orvane::config {

// Sets up and builds one HTTP client for `mode`, then discards it; with
// `direct_routing` it is the client that never uses a proxy. The HTTP client
// layer provides it; the error is that layer's display text.
using ProxyClientBuildCheck = std::function<Result<void>(const ProxyMode& mode, bool direct_routing)>;

// Success, or the text shown after "网络代理配置无效: ". Changes nothing.
Result<void> validate_network_proxy_config(const std::optional<NetworkSettings>& network,
                                           const ProxyClientBuildCheck& build_client);

}  // namespace orvane::config
