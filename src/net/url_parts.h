#pragma once
// Reading and rewriting the parts of an absolute URL that the speech
// clients build their handshakes from. Pure; any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::net {

struct UrlParts {
  std::string scheme{};               // lower case
  std::string host{};                 // empty when the URL names none; IPv6 in brackets
  std::optional<std::uint16_t> port{};  // only when the URL names one
  std::string path{};                 // "/" at least, as written (not decoded)
  std::optional<std::string> query{};     // without "?", as written; none when the URL has none
  std::optional<std::string> fragment{};  // without "#", as written; none when the URL has none
};

// The parts, or the parser's description of what is wrong.
std::expected<UrlParts, std::string> parse_url_parts(std::string_view url);

// A Host header: the host, with ":" and the port when the URL names one that
// is not its scheme's default (80 for ws and http, 443 for wss and https).
std::string host_header_value(const UrlParts& url);

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded: "k=v&k=v", space as "+", every byte
// but ASCII letters, digits and "*-._" percent-encoded.
std::string form_urlencode(const FormPairs& pairs);
// The pairs of such a text ("+" and percent escapes decoded; a pair without
// "=" has an empty value; empty pieces are skipped).
FormPairs form_urldecode(std::string_view query);
// One piece of such a text decoded: "+" as a space, percent escapes as their bytes.
std::string form_urldecode_component(std::string_view text);

// The URL's query (without "?"); none when it has none.
std::expected<std::optional<std::string>, std::string> url_query(std::string_view url);
// The URL with its query replaced, as the parser writes it out.
std::expected<std::string, std::string> with_url_query(std::string_view url, std::string_view query);

}  // namespace orvane::net
