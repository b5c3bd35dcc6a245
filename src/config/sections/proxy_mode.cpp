#include "config/sections/proxy_mode.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "core/text.h"

namespace orvane::config {
namespace {

struct CurlUrlDelete {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDelete>;

struct CurlTextDelete {
  void operator()(char* text) const { curl_free(text); }
};

// One part of a parsed address, or nothing when the address lacks it.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  std::unique_ptr<char, CurlTextDelete> owned(raw);
  return std::string(owned.get());
}

Result<void> check_manual_proxy_address(const std::string& address) {
  CurlUrl url(curl_url());
  if (!url) return fail("代理地址格式无效");
  // Unknown schemes still parse, so that they are refused by name below.
  const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (parsed == CURLUE_NO_HOST) return fail("代理地址缺少主机");
  if (parsed != CURLUE_OK) return fail("代理地址格式无效");

  const std::optional<std::string> host = url_part(url.get(), CURLUPART_HOST);
  if (!host || host->empty()) return fail("代理地址缺少主机");

  const std::string scheme = url_part(url.get(), CURLUPART_SCHEME).value_or("");
  if (scheme == "http" || scheme == "https") return {};  // ports 80 and 443 when none is given
  if (scheme == "socks5" || scheme == "socks5h") {
    if (!url_part(url.get(), CURLUPART_PORT)) return fail("代理地址缺少端口");
    return {};
  }
  return fail("不支持的代理协议: " + scheme);
}

}  // namespace

Result<ProxyMode> parse_proxy_settings(const std::optional<NetworkSettings>& network) {
  if (!network || !network->proxy_mode) return ProxyMode{};
  const std::string_view mode = core::trim_white_space(*network->proxy_mode);
  if (mode.empty() || mode == "auto") return ProxyMode{};
  if (mode == "system") return ProxyMode{.kind = ProxyMode::Kind::system, .manual_url = {}};
  if (mode == "none") return ProxyMode{.kind = ProxyMode::Kind::none, .manual_url = {}};
  if (mode != "manual") return fail("不支持的代理模式: " + std::string(mode));

  const std::string address(core::trim_white_space(network->proxy_url.value_or("")));
  if (address.empty()) return fail("自定义代理地址不能为空");
  if (auto checked = check_manual_proxy_address(address); !checked) return std::unexpected(checked.error());
  return ProxyMode{.kind = ProxyMode::Kind::manual, .manual_url = address};
}

}  // namespace orvane::config
