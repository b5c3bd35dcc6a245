/*
 * Takes a proxy URL apart from left to right: scheme, slashes, user info, host, port. Whether the
 * scheme is special decides how slashes and letter case are treated and which message an empty
 * host gets. Support for the scheme is judged last, so a malformed address is reported as such
 * even when its scheme is unsupported.
 */
#include "core/proxy_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "core/text.h"

namespace orvane::core {

namespace {

constexpr std::string_view kInvalid = "代理地址格式无效";
constexpr std::string_view kNoHost = "代理地址缺少主机";

bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Schemes whose URLs always have a host (the URL standard's special schemes).
bool is_special(std::string_view scheme) {
  static constexpr std::array<std::string_view, 6> kSpecial = {"http", "https", "ws", "wss", "ftp", "file"};
  return std::ranges::find(kSpecial, scheme) != kSpecial.end();
}

// The host must not be empty, since its first character is read at once; the parser checks that
// before calling.
bool valid_host(std::string_view host) {
  if (host.front() == '[') return host.size() > 2 && host.back() == ']';
  static constexpr std::string_view kForbidden = " \t#%/:<>?@[\\]^|";
  return std::ranges::none_of(host, [](char c) {
    // The cast keeps the bytes of non-ASCII characters, negative where char is signed, from
    // counting as control characters.
    return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
  });
}

}  // namespace

Result<ProxyAddress> parse_proxy_address(std::string_view text) {
  const std::string_view input = core::trim_white_space(text);
  // Scheme: a letter, then letters, digits, "+", "-", "." up to ":".
  const auto colon = input.find(':');
  if (input.empty() || !is_alpha(input.front()) || colon == std::string_view::npos ||
      !std::all_of(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      })) {
    return fail(std::string(kInvalid));
  }
  ProxyAddress address;
  address.scheme = std::string(input.substr(0, colon));
  std::ranges::transform(address.scheme, address.scheme.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view rest = input.substr(colon + 1);
  const bool special = is_special(address.scheme);
  if (special) {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else {
    return fail(std::string(kNoHost));  // "localhost:7897": scheme "localhost", a path and no host
  }
  std::string_view authority = rest.substr(0, rest.find_first_of(special ? "/?#\\" : "/?#"));

  // The last "@" ends the user info, so "user:p@ss@host" gives the password "p@ss".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user_info = authority.substr(0, at);
    const auto separator = user_info.find(':');
    address.username = std::string(user_info.substr(0, separator));
    if (separator != std::string_view::npos) address.password = std::string(user_info.substr(separator + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::optional<std::uint16_t> port;
  // An IPv6 literal has colons of its own, so its port is sought after the "]": "[::1]:1080"
  // splits into "[::1]" and ":1080". Without a "]" the whole text becomes the host, which
  // valid_host rejects.
  const std::size_t host_end = authority.starts_with('[') ? authority.find(']') : authority.find(':');
  if (host_end != std::string_view::npos) {
    const std::size_t port_start = authority.starts_with('[') ? host_end + 1 : host_end;
    host = authority.substr(0, port_start);
    std::string_view port_text = authority.substr(port_start);
    if (!port_text.empty()) {
      // Only text after a "]" can fail here, as in "[::1]x"; otherwise the port text starts at the
      // colon found.
      if (port_text.front() != ':') return fail(std::string(kInvalid));
      port_text.remove_prefix(1);
      // A bare colon, as in "host:", counts as no port.
      if (!port_text.empty()) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        // Checking the end rejects "80a", whose leading digits alone would parse.
        if (error != std::errc() || end != port_text.data() + port_text.size() || value > 65535) {
          return fail(std::string(kInvalid));
        }
        port = static_cast<std::uint16_t>(value);
      }
    }
  }
  if (host.empty()) return fail(std::string(special ? kInvalid : kNoHost));
  if (!valid_host(host)) return fail(std::string(kInvalid));
  address.host = std::string(host);
  if (special) {
    std::ranges::transform(address.host, address.host.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }

  if (address.scheme == "http" || address.scheme == "https") {
    address.port = port.value_or(address.scheme == "http" ? 80 : 443);
  } else if (address.scheme == "socks5" || address.scheme == "socks5h") {
    if (!port) return fail("代理地址缺少端口");
    address.port = *port;
  } else {
    // Special schemes such as "ftp" and "ws" parse well but end here.
    return fail("不支持的代理协议: " + address.scheme);
  }
  return address;
}

}  // namespace orvane::core
