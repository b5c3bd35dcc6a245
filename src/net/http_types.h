#pragma once
// Plain data of the HTTP clients: requests, responses and transport errors.
// No third-party types here; the curl side lives in the .cpp files.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::net {

struct HttpHeader {
  std::string name{};
  std::string value{};
};
using HttpHeaders = std::vector<HttpHeader>;

// Value of the first header named `name` (ASCII case-insensitive).
std::optional<std::string> find_header(const HttpHeaders& headers, std::string_view name);

// Whether `text` is an HTTP token (a method or header name): visible ASCII without separators.
bool is_http_token(std::string_view text);

// One part of a multipart/form-data body: in-memory data or a file on disk.
struct MultipartPart {
  std::string name{};
  std::string data{};                // used when `file_path` is empty
  std::string file_path{};           // streamed from disk by the client
  std::optional<std::string> file_name{};
  std::optional<std::string> content_type{};
};

struct HttpRequest {
  std::string method = "GET";
  std::string url{};
  HttpHeaders headers{};  // sent in this order, after the client's defaults
  std::string body{};     // sent as is; set a Content-Type header with it
  std::vector<MultipartPart> multipart{};  // when not empty, replaces `body`
  // Time limit of the whole exchange, body included; none: the client's.
  std::optional<std::chrono::milliseconds> timeout{};
  // Addresses to connect to instead of the host's DNS answer, in curl's
  // "host:port:address[,address...]" form: an address list checked before the
  // send is the one used, whatever a second lookup would say.
  std::vector<std::string> resolve{};
  // false: a redirect is the response, also on a client that follows them
  // (callers that check every hop themselves).
  bool follow_redirects = true;
};

struct HttpResponse {
  std::uint16_t status = 0;
  HttpHeaders headers{};      // of the final response, in arrival order
  std::string body{};
  std::string url{};          // after redirects

  bool success() const { return status >= 200 && status < 300; }
  std::optional<std::string> header(std::string_view name) const { return find_header(headers, name); }
};

// The head of a streamed response; the body follows through HttpBodyStream.
struct HttpResponseHead {
  std::uint16_t status = 0;
  HttpHeaders headers{};
  std::string url{};
};

// Where a request failed, coarse enough to choose a user message and a retry.
enum class HttpErrorKind {
  builder,   // the request could not be made (bad URL, bad method, file missing)
  timeout,   // a time limit ran out
  connect,   // name resolution, TCP, TLS or the proxy tunnel failed
  request,   // sending the request or waiting for the response failed
  redirect,  // too many redirects
  body,      // reading the body failed after the head had arrived
  decode,    // the body could not be decoded
  cancelled, // the caller gave up
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::request;
  std::string url{};     // secrets in the query already masked
  std::string detail{};  // the transport's own words

  // One line: what failed, "for url (...)" and the detail.
  std::string message() const;
  // What failed and the URL only, without the transport's words.
  std::string summary() const;
  bool is_timeout() const { return kind == HttpErrorKind::timeout; }
  bool is_connect() const { return kind == HttpErrorKind::connect; }
};

// Standard reason phrase of a status code ("Not Found"); empty when unknown.
std::string_view reason_phrase(unsigned status);

}  // namespace orvane::net
