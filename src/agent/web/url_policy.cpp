/*
 * Judges URLs and addresses, leaving the reading of a URL to libcurl so that the host checked is
 * the one a transfer would use. validate_http_tool_url tests scheme, credentials, host, literal
 * address and name in turn, and the first refusal ends it; it looks up no name in DNS. Literal
 * addresses go through the same IPv4 and IPv6 rules that is_allowed_ip_address applies to
 * addresses found elsewhere. read_url_host only takes a URL apart and refuses nothing on policy
 * grounds. No state is kept between calls.
 */
#include "agent/web/url_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "core/text.h"

namespace orvane::agent {

namespace url_policy {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Null means either that no handle could be made or that libcurl rejects the text; callers treat
// both as an unreadable URL.
UrlHandle parse(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return nullptr;
  return handle;
}

// libcurl allocates the part it returns, so the text is copied and the original given back with
// curl_free. A part the URL lacks comes back as nullopt.
std::optional<std::string> get(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text = value;
  curl_free(value);
  return text;
}

// The host as libcurl reads it; empty when the text reads as no URL or has no host.
std::string curl_host(std::string_view url) {
  const UrlHandle handle = parse(url);
  if (!handle) return {};
  return get(handle.get(), CURLUPART_HOST).value_or("");
}

bool in_ipv4_block(std::uint32_t address, std::uint32_t block, int prefix) {
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (address & mask) == block;
}

// Host order.
bool ipv4_allowed(std::uint32_t address) {
  struct Block {
    std::uint32_t base;
    int prefix;
  };
  static constexpr std::array<Block, 8> kRefused = {{
      {0x00000000, 8},   // "this network", 0.0.0.0 included
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared address space (carrier-grade NAT)
      {0xA9FE0000, 16},  // link-local, cloud metadata
      {0xAC100000, 12},  // private
      {0xC0A80000, 16},  // private
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, 255.255.255.255 included
  }};
  for (const auto& block : kRefused)
    if (in_ipv4_block(address, block.base, block.prefix)) return false;
  return true;
}

bool ipv6_allowed(const in6_addr& address) {
  const std::uint8_t* b = address.s6_addr;
  bool first_ten_zero = true;
  for (int i = 0; i < 10; ++i) first_ten_zero = first_ten_zero && b[i] == 0;
  const std::uint32_t low = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
  if (first_ten_zero && b[10] == 0 && b[11] == 0) {
    if (low == 0) return false;  // ::
    if (low == 1) return true;   // ::1, loopback
    return ipv4_allowed(low);    // IPv4-compatible
  }
  if (first_ten_zero && b[10] == 0xFF && b[11] == 0xFF) return ipv4_allowed(low);  // IPv4-mapped
  if ((b[0] & 0xFE) == 0xFC) return false;                                         // unique local fc00::/7
  // The mask keeps the second byte's top two bits, so fe80 through febf match.
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;                          // link-local fe80::/10
  if (b[0] == 0xFF) return false;                                                   // multicast
  return true;
}

// The address in its standard text form when `host` is an IPv4 address or a bracketed IPv6 one.
std::optional<std::string> literal_address(std::string_view host, bool& allowed) {
  char text[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  // `allowed` is written only when an address is recognised, so callers must look at the result
  // before relying on it.
  if (inet_pton(AF_INET, std::string(host).c_str(), &v4) == 1) {
    allowed = ipv4_allowed(ntohl(v4.s_addr));
    inet_ntop(AF_INET, &v4, text, sizeof text);
    return std::string(text);
  }
  if (host.size() < 2 || host.front() != '[' || host.back() != ']') return std::nullopt;
  std::string inner(host.substr(1, host.size() - 2));
  // Without a "%" find gives npos, and substr then keeps the whole text.
  inner = inner.substr(0, inner.find('%'));  // a zone is not part of the address
  in6_addr v6{};
  if (inet_pton(AF_INET6, inner.c_str(), &v6) != 1) return std::nullopt;
  allowed = ipv6_allowed(v6);
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text);
}

// The name as libcurl looks it up: an international name in its ASCII
// (punycode) form, converted with the flags libcurl's own conversion uses.
std::optional<std::string> lookup_name(const std::string& host) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return host;
  char* ascii = nullptr;
  // The order matters: "faß.de" keeps its ß in the punycode form under the first rule but becomes
  // "fass.de" under the second, which is tried only when the first fails.
  if (idn2_lookup_u8(reinterpret_cast<const uint8_t*>(host.c_str()), reinterpret_cast<uint8_t**>(&ascii),
                     IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK &&
      idn2_lookup_u8(reinterpret_cast<const uint8_t*>(host.c_str()), reinterpret_cast<uint8_t**>(&ascii),
                     IDN2_NFC_INPUT | IDN2_TRANSITIONAL) != IDN2_OK) {
    return std::nullopt;
  }
  std::string name = ascii;
  idn2_free(ascii);
  return name;
}

bool is_local_http_host(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host == "::1";
}

}  // namespace url_policy

bool is_allowed_ip_address(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  // inet_pton writes network byte order, while the block table holds host-order numbers.
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return url_policy::ipv4_allowed(ntohl(v4.s_addr));
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return url_policy::ipv6_allowed(v6);
  return false;
}

bool is_loopback_ip_address(std::string_view address) {
  std::string text(address);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return url_policy::in_ipv4_block(ntohl(v4.s_addr), 0x7F000000, 8);
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  const std::uint8_t* b = v6.s6_addr;
  return IN6_IS_ADDR_V4MAPPED(&v6) && b[12] == 127;
}

Result<std::string> validate_http_tool_url(std::string_view url) {
  using namespace url_policy;
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return fail("Invalid URL (missing scheme): " + std::string(url));
  const std::string_view scheme = url.substr(0, separator);
  const std::string lower_scheme = core::ascii_lower(scheme);
  // Empty when libcurl cannot read the URL. For http the local-host test below then refuses it
  // first; https gets as far as the "no host" refusal.
  const std::string host = core::ascii_lower(curl_host(url));
  if (lower_scheme == "http") {
    if (!is_local_http_host(host)) return fail("Only HTTPS URLs are allowed (HTTP is only permitted for localhost)");
  } else if (lower_scheme != "https") {
    return fail("URL scheme '" + std::string(scheme) + "' not allowed. Only https:// is supported.");
  }
  const std::string_view after_scheme = url.substr(separator + 3);
  if (after_scheme.substr(0, after_scheme.find('/')).find('@') != std::string_view::npos) {
    return fail("URLs with embedded credentials (user:pass@host) are not allowed");
  }
  if (host.empty()) return fail("URL has no host");
  bool allowed = true;
  // A host that is a name gives nullopt and passes on to the name rules.
  if (const auto address = literal_address(host, allowed); address && !allowed) {
    return fail("Access to private/reserved IP address '" + *address + "' is blocked");
  }
  // A final dot names the same host ("metadata.google.internal.").
  const std::string_view name = host.ends_with('.') ? std::string_view(host).substr(0, host.size() - 1) : host;
  if (name == "169.254.169.254" || name == "metadata.google.internal" || name.ends_with(".internal")) {
    return fail("Access to internal hostname '" + host + "' is blocked");
  }
  return std::string(url);
}

std::optional<UrlHost> read_url_host(std::string_view url) {
  using namespace url_policy;
  const UrlHandle handle = parse(url);
  if (!handle) return std::nullopt;
  const auto scheme = get(handle.get(), CURLUPART_SCHEME);
  const auto written_host = get(handle.get(), CURLUPART_HOST);
  // The flag makes libcurl supply the scheme's port when none is written, such as 443 for https.
  const auto port = get(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !written_host || written_host->empty() || !port) return std::nullopt;
  const auto host = lookup_name(*written_host);
  if (!host) return std::nullopt;
  return UrlHost{core::ascii_lower(*scheme), core::ascii_lower(*host), static_cast<unsigned>(std::stoul(*port))};
}

}  // namespace orvane::agent
