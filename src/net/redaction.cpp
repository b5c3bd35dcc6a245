#include "net/redaction.h"

#include <algorithm>
#include <array>

#include "core/text.h"

namespace orvane::net {

namespace {
constexpr std::string_view kMask = "***";
}  // namespace

bool is_secret_name(std::string_view name) {
  static constexpr std::array<std::string_view, 20> kNames = {
      "key",      "apikey",        "token",  "secret",   "password",       "passwd",     "authorization",
      "auth",     "signature",     "sig",    "cookie",   "set_cookie",     "credential", "credentials",
      "x_api_key", "x_goog_api_key", "api_key", "auth_key", "proxy_authorization", "client_secret"};
  static constexpr std::array<std::string_view, 5> kSuffixes = {"_key", "_secret", "_token", "_password", "_signature"};
  std::string normal = core::ascii_lower(name);
  std::ranges::replace(normal, '-', '_');
  return std::ranges::find(kNames, normal) != kNames.end() ||
         std::ranges::any_of(kSuffixes, [&normal](std::string_view suffix) { return normal.ends_with(suffix); });
}

std::string redact_url_secrets(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  // User information: scheme://user:password@host
  const auto scheme_end = url.find("://");
  std::size_t rest = 0;
  if (scheme_end != std::string_view::npos) {
    const std::size_t authority = scheme_end + 3;
    const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
    const auto at = url.substr(authority, authority_end - authority).rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view user_info = url.substr(authority, at);
      const auto colon = user_info.find(':');
      out.append(url.substr(0, authority));
      out.append(user_info.substr(0, colon));
      if (colon != std::string_view::npos) out.append(":").append(kMask);
      rest = authority + at;
    }
  }
  const auto query = url.find('?', rest);
  if (query == std::string_view::npos) {
    out.append(url.substr(rest));
    return out;
  }
  out.append(url.substr(rest, query + 1 - rest));
  const std::size_t fragment = std::min(url.find('#', query), url.size());
  std::string_view params = url.substr(query + 1, fragment - query - 1);
  bool first = true;
  while (true) {
    const auto amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    if (!first) out.push_back('&');
    first = false;
    const auto equals = param.find('=');
    if (equals != std::string_view::npos && is_secret_name(param.substr(0, equals))) {
      out.append(param.substr(0, equals + 1)).append(kMask);
    } else {
      out.append(param);
    }
    if (amp == std::string_view::npos) break;
    params.remove_prefix(amp + 1);
  }
  out.append(url.substr(fragment));
  return out;
}

}  // namespace orvane::net
