/*
 * Splits and rebuilds URLs with libcurl's URL API and converts form-encoded text by hand.
 * Functions that take URL text build a private handle through parse, which turns libcurl's failure
 * into its message, and read pieces back through part, which turns an absent piece into nullopt.
 * The form functions work byte by byte without libcurl.
 */
#include "net/url_parts.h"

#include <curl/curl.h>

#include <memory>

namespace orvane::net {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

std::expected<CurlUrl, std::string> parse(std::string_view text) {
  CurlUrl url(curl_url());
  const std::string owned(text);
  // The flag admits schemes this libcurl build cannot transfer, such as wss. A null handle from
  // curl_url ends here too, as a code other than CURLUE_OK.
  const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (parsed != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(parsed)));
  return url;
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
  std::string text(raw);
  curl_free(raw);
  return text;
}

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Plain char may be signed, and a byte such as 0xC3 would then give a negative index into
    // kHex. With the cast it comes out as %C3: 0xC3 >> 4 is 12 and 0xC3 & 0x0f is 3.
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      out.push_back(c);
    } else if (byte == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0f]);
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


}  // namespace

std::expected<UrlParts, std::string> parse_url_parts(std::string_view text) {
  auto url = parse(text);
  if (!url) return std::unexpected(url.error());
  UrlParts parts{.scheme = part(url->get(), CURLUPART_SCHEME).value_or(""),
                 .host = part(url->get(), CURLUPART_HOST).value_or("")};
  // libcurl has already refused numbers above 65535, so the cast loses nothing. A port the URL
  // does not write stays unset, whatever the scheme's default.
  if (auto port = part(url->get(), CURLUPART_PORT)) parts.port = static_cast<std::uint16_t>(std::stoul(*port));
  parts.path = part(url->get(), CURLUPART_PATH).value_or("/");
  parts.query = part(url->get(), CURLUPART_QUERY);
  parts.fragment = part(url->get(), CURLUPART_FRAGMENT);
  return parts;
}

std::string host_header_value(const UrlParts& url) {
  if (!url.port) return url.host;
  const bool default_port = (*url.port == 80 && (url.scheme == "ws" || url.scheme == "http")) ||
                            (*url.port == 443 && (url.scheme == "wss" || url.scheme == "https"));
  return default_port ? url.host : url.host + ":" + std::to_string(*url.port);
}

std::string form_urlencode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // A pair writes at least its "=", so out is empty only before the first pair, even if that
    // pair is blank.
    if (!out.empty()) out.push_back('&');
    append_encoded(out, name);
    out.push_back('=');
    append_encoded(out, value);
  }
  return out;
}

std::string form_urldecode_component(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape counts only with two hex digits after the percent sign: "%4a" gives 4 * 16 + 10 =
    // 74, the letter J. A cut-off or malformed one, as in "100%", keeps its percent sign as text.
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

FormPairs form_urldecode(std::string_view query) {
  FormPairs pairs;
  while (!query.empty()) {
    // Splitting comes before decoding, so an escaped %26 or %3D stays data. Only the first "="
    // divides a piece: "a=b=c" gives "a" and "b=c".
    const std::size_t end = query.find('&');
    const std::string_view piece = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    pairs.emplace_back(form_urldecode_component(piece.substr(0, equals)),
                       equals == std::string_view::npos ? std::string() : form_urldecode_component(piece.substr(equals + 1)));
  }
  return pairs;
}

std::expected<std::optional<std::string>, std::string> url_query(std::string_view text) {
  auto url = parse(text);
  if (!url) return std::unexpected(url.error());
  return part(url->get(), CURLUPART_QUERY);
}

std::expected<std::string, std::string> with_url_query(std::string_view text, std::string_view query) {
  auto url = parse(text);
  if (!url) return std::unexpected(url.error());
  const std::string owned(query);
  // With flags 0 libcurl does no escaping, so the query must arrive percent-encoded. The other
  // parts, fragment included, stay in the handle.
  if (const CURLUcode set = curl_url_set(url->get(), CURLUPART_QUERY, owned.c_str(), 0); set != CURLUE_OK) {
    return std::unexpected(std::string(curl_url_strerror(set)));
  }
  auto written = part(url->get(), CURLUPART_URL);
  if (!written) return std::unexpected(std::string("the URL cannot be written"));
  return *written;
}

}  // namespace orvane::net
