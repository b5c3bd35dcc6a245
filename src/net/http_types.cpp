/*
 * Supplies the lookups and wording behind the shared HTTP data types: header search, the token
 * check, reason phrases and error texts. An error's message extends its summary, which starts from
 * a fixed phrase for its kind. The functions keep no state.
 */
#include "net/http_types.h"

#include <algorithm>
#include <cctype>

namespace orvane::net {

namespace {
bool equals_ascii_case(std::string_view a, std::string_view b) {
  // The size test must come first: this form of std::equal reads b for the whole length of a and
  // would run past a shorter one. The casts matter because tolower is undefined for negative
  // values other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view kind_text(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::builder: return "builder error";
    case HttpErrorKind::timeout: return "operation timed out";
    case HttpErrorKind::connect: return "error trying to connect";
    case HttpErrorKind::request: return "error sending request";
    case HttpErrorKind::redirect: return "error following redirect";
    case HttpErrorKind::body: return "error reading response body";
    case HttpErrorKind::decode: return "error decoding response body";
    case HttpErrorKind::cancelled: return "request cancelled";
  }
  // Reached only for a value outside the enumerators, which are all handled above.
  return "error";
}
}  // namespace

// Empty text is refused. The range 33 to 126 excludes controls, space, DEL and non-ASCII bytes, so
// "X-App-Version" passes and "Content Type" fails at its space.
bool is_http_token(std::string_view text) {
  static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && kSeparators.find(c) == std::string_view::npos;
  });
}

// The first match wins, so of two Set-Cookie headers only the first is seen. A header present with
// an empty value gives an empty string, not nullopt.
std::optional<std::string> find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (equals_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::string HttpError::summary() const {
  std::string text(kind_text(kind));
  if (!url.empty()) text += " for url (" + url + ")";
  return text;
}

// A timeout with no url and the detail "slow" reads "operation timed out: slow".
std::string HttpError::message() const {
  std::string text = summary();
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// The views point at string literals, so they stay valid for the whole run. A code without a case,
// such as 599, gives an empty view.
std::string_view reason_phrase(unsigned status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Entity";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "";
  }
}

}  // namespace orvane::net
