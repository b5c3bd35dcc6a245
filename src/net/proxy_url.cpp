#include "net/proxy_url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace orvane::net {

namespace {
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
}  // namespace

Result<void> proxy_from_url(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return fail("invalid proxy URL");
  }
  char* raw = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0);
  std::unique_ptr<char, TextDeleter> scheme(raw);
  static constexpr std::array<std::string_view, 6> kSchemes = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
  if (!scheme || std::find(kSchemes.begin(), kSchemes.end(), std::string_view(scheme.get())) == kSchemes.end()) {
    return fail("unsupported proxy scheme");
  }
  raw = nullptr;
  curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0);
  std::unique_ptr<char, TextDeleter> host(raw);
  if (!host || host.get()[0] == '\0') return fail("proxy URL without host");
  return {};
}

bool is_loopback_host(std::string_view host) {
  std::string lower(host);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.starts_with('[') && lower.ends_with(']')) lower = lower.substr(1, lower.size() - 2);
  if (lower == "localhost" || lower.ends_with(".localhost") || lower == "::1") return true;
  in_addr address{};
  return inet_pton(AF_INET, lower.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

std::optional<std::string> url_host(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  char* raw = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
  std::unique_ptr<char, TextDeleter> host(raw);
  if (host.get()[0] == '\0') return std::nullopt;
  return std::string(host.get());
}

bool is_loopback_url(std::string_view url) {
  auto host = url_host(url);
  return host && is_loopback_host(*host);
}

}  // namespace orvane::net
