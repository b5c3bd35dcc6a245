#pragma once
// The proxy choice of the shared HTTP clients, derived from the `network` section.
#include <optional>
#include <string>

#include "config/sections/network_settings.h"
#include "core/result.h"

namespace orvane::config {

struct ProxyMode {
  enum class Kind {
    automatic,  // "auto": follow the system, route direct clients directly
    system,     // the system's proxy settings
    manual,     // one proxy for every request: `manual_url`
    none,       // no proxy at all
  };
  Kind kind = Kind::automatic;
  std::string manual_url;  // trimmed address as written; only for manual

  bool operator==(const ProxyMode&) const = default;
};

// Turns the section (absent allowed) into a ProxyMode, or the message the
// settings page shows ("自定义代理地址不能为空", "不支持的代理模式: {}", ...).
Result<ProxyMode> parse_proxy_settings(const std::optional<NetworkSettings>& network);

}  // namespace orvane::config
