#pragma once
// An HTTP client on libcurl. Each client owns one connection pool and one
// thread that drives all its transfers, so tasks awaiting a request never
// block a runtime worker. Clients are shared handles: a request keeps its
// client alive until it ends, even when the owner has moved on to a new one.
//
// Cancelling: abort the awaiting task (or destroy the HttpBodyStream); the
// transfer is then removed from the pool at once.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/result.h"
#include "net/http_types.h"

namespace orvane::net {

// How a client reaches the network.
struct ProxyDiscovery {};  // the desktop's proxy settings, resolved per request
struct NoProxy {};         // never a proxy, whatever the environment says
struct ProxyUrl {          // every request through this proxy
  std::string url{};         // http, https, socks5 or socks5h, credentials included
};
using ProxyChoice = std::variant<ProxyDiscovery, NoProxy, ProxyUrl>;

struct HttpClientOptions {
  HttpHeaders default_headers{};  // sent unless the request has the same name
  ProxyChoice proxy = ProxyDiscovery{};
  std::size_t max_idle_per_host = 5;
  std::chrono::seconds idle_timeout{300};
  std::optional<std::chrono::seconds> tcp_keepalive{};
  std::optional<std::chrono::milliseconds> connect_timeout{};
  // Longest wait for more bytes of a response (whole seconds are used):
  // slower than `read_timeout_min_bytes_per_second` for that long fails.
  std::optional<std::chrono::milliseconds> read_timeout{};
  long read_timeout_min_bytes_per_second = 1;
  // Limit of every request without a time limit of its own.
  std::optional<std::chrono::milliseconds> timeout{};
  int max_redirects = 10;  // 0: redirects are returned, not followed
  // Only https:// requests and redirects (update traffic); otherwise http and https.
  bool https_only = false;
  // Requests to this machine (localhost, 127.0.0.0/8, ::1) never go through
  // a proxy: a local model server must not be sent to a remote proxy.
  bool bypass_proxy_for_loopback = true;
  // Extra certificate authorities in PEM (tests); the system store stays on.
  std::optional<std::string> ca_file{};
  std::optional<std::string> proxy_ca_file{};
};

class HttpBodyStream;
namespace detail {
class CurlDriver;
}

class HttpClient {
 public:
  // Fails when the options cannot make a client (for example a proxy URL
  // curl does not accept).
  static Result<std::shared_ptr<HttpClient>> build(HttpClientOptions options);
  ~HttpClient();

  // Sends the request and reads the whole body.
  boost::asio::awaitable<std::expected<HttpResponse, HttpError>> send(HttpRequest request);
  // Sends the request and returns once the response head has arrived; the
  // body is read piece by piece from the stream.
  boost::asio::awaitable<std::expected<HttpBodyStream, HttpError>> send_streaming(HttpRequest request);

  const HttpClientOptions& options() const;

  struct Impl;

 private:
  explicit HttpClient(std::shared_ptr<Impl> impl);
  boost::asio::awaitable<std::expected<HttpBodyStream, HttpError>> start(HttpRequest request, bool buffer_body);
  std::shared_ptr<Impl> impl_{};
};

// Pieces of a streamed body, as they arrive. Destroying the stream before
// the end cancels the transfer. One task uses a stream at a time.
class HttpBodyStream {
 public:
  struct Transfer;
  HttpBodyStream(std::shared_ptr<detail::CurlDriver> driver, std::shared_ptr<Transfer> transfer);
  HttpBodyStream(HttpBodyStream&&) noexcept;
  HttpBodyStream& operator=(HttpBodyStream&&) noexcept;
  ~HttpBodyStream();

  const HttpResponseHead& head() const;
  // The next piece; std::nullopt at the end of the body.
  boost::asio::awaitable<std::expected<std::optional<std::string>, HttpError>> next_chunk();
  // The rest of the body in one string.
  boost::asio::awaitable<std::expected<std::string, HttpError>> read_all();
  // The body gathered by the client for a whole-body request.
  std::string take_buffered_body();

 private:
  void cancel();

  std::shared_ptr<detail::CurlDriver> driver_{};  // keeps the pool alive while the transfer runs
  std::shared_ptr<Transfer> transfer_{};
};

}  // namespace orvane::net
