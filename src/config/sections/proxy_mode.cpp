/*
 * Turns the optional network section into a ProxyMode, settling the modes that need no address
 * first and reading proxy_url only for "manual".
 */
#include "config/sections/proxy_mode.h"

#include <string_view>

#include "core/proxy_address.h"
#include "core/text.h"

namespace orvane::config {

Result<ProxyMode> parse_proxy_settings(const std::optional<NetworkSettings>& network) {
  if (!network || !network->proxy_mode) return ProxyMode{};
  const std::string_view mode = core::trim_white_space(*network->proxy_mode);
  if (mode.empty() || mode == "auto") return ProxyMode{};
  if (mode == "system") return ProxyMode{.kind = ProxyMode::Kind::system, .manual_url = {}};
  if (mode == "none") return ProxyMode{.kind = ProxyMode::Kind::none, .manual_url = {}};
  if (mode != "manual") return fail("不支持的代理模式: " + std::string(mode));

  // Copied into a string because value_or yields a temporary that ends with this statement. An
  // absent address becomes "" and is refused below like a blank one.
  const std::string address(core::trim_white_space(network->proxy_url.value_or("")));
  if (address.empty()) return fail("自定义代理地址不能为空");
  if (auto checked = core::parse_proxy_address(address); !checked) return fail(checked.error());
  return ProxyMode{.kind = ProxyMode::Kind::manual, .manual_url = address};
}

}  // namespace orvane::config
