#pragma once
// The manual proxy address the user types into the network settings, read by
// the settings check of the configuration and by the network layer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::core {

struct ProxyAddress {
  std::string scheme{};    // "http", "https", "socks5" or "socks5h"
  std::string host{};      // as written; an IPv6 literal keeps its brackets
  std::string username;  // as written (percent escapes kept); empty when none
  std::optional<std::string> password{};  // as written; absent when none
  std::uint16_t port = 0;  // explicit, else 80 (http) or 443 (https)
};

// Reads an absolute proxy URL (surrounding white space ignored). Errors are
// the user's messages: "代理地址格式无效", "代理地址缺少主机",
// "代理地址缺少端口", "不支持的代理协议: <scheme>".
Result<ProxyAddress> parse_proxy_address(std::string_view text);

}  // namespace orvane::core
