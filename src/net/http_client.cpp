/*
 * Runs each request as a coroutine that waits for a transfer driven on another thread. start()
 * picks the proxy, prepares and submits the transfer and waits for its head; send() then takes the
 * body already gathered, while send_streaming() leaves the pieces to next_chunk(). Shared pointers
 * keep the driver and the transfer alive while a request or stream uses them. Whoever holds an
 * unfinished transfer must cancel it: first the guard in start(), then the stream.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <utility>

#include "core/runtime/blocking.h"
#include "core/runtime/task_waits.h"
#include "net/detail/curl_driver.h"
#include "net/detail/curl_transfer.h"
#include "net/proxy_url.h"
#include "net/system_proxy.h"

namespace orvane::net {

namespace asio = boost::asio;
using core::runtime::recv_async;

struct HttpClient::Impl {
  HttpClientOptions options;
  std::shared_ptr<detail::CurlDriver> driver;
};

namespace {

// Cancels a transfer whose awaiting task unwinds before the stream owns it.
class CancelUnlessTaken {
 public:
  CancelUnlessTaken(std::shared_ptr<detail::CurlDriver> driver, std::shared_ptr<detail::Transfer> transfer)
      : driver_(std::move(driver)), transfer_(std::move(transfer)) {}
  // Also runs when start() returns the transfer's own error, so cancel() is called for transfers
  // that have already ended too.
  ~CancelUnlessTaken() {
    if (transfer_) driver_->cancel(std::move(transfer_));
  }
  CancelUnlessTaken(const CancelUnlessTaken&) = delete;
  CancelUnlessTaken& operator=(const CancelUnlessTaken&) = delete;
  void taken() { transfer_.reset(); }

 private:
  std::shared_ptr<detail::CurlDriver> driver_;
  std::shared_ptr<detail::Transfer> transfer_;
};

HttpError cancelled_error(const std::string& url) {
  return HttpError{HttpErrorKind::cancelled, url, "the client was shut down"};
}

}  // namespace

// A manual proxy URL is checked here, so a bad one fails the build and not each request. The idle
// cache gets 5 * 16 = 80 places by default, and 16 when max_idle_per_host is 0.
Result<std::shared_ptr<HttpClient>> HttpClient::build(HttpClientOptions options) {
  if (const auto* manual = std::get_if<ProxyUrl>(&options.proxy)) {
    if (auto checked = proxy_from_url(manual->url); !checked) return fail(checked.error());
  }
  // curl caps the idle cache as a whole, not per host: room for 16 hosts.
  auto driver = detail::CurlDriver::start(std::max<std::size_t>(1, options.max_idle_per_host) * 16);
  if (!driver) return fail(driver.error());
  auto impl = std::make_shared<Impl>(Impl{std::move(options), std::move(*driver)});
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

HttpClient::HttpClient(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

const HttpClientOptions& HttpClient::options() const { return impl_->options; }

asio::awaitable<std::expected<HttpBodyStream, HttpError>> HttpClient::send_streaming(HttpRequest request) {
  co_return co_await start(std::move(request), false);
}

asio::awaitable<std::expected<HttpBodyStream, HttpError>> HttpClient::start(HttpRequest request, bool buffer_body) {
  auto impl = impl_;  // the pool outlives this request even if the client is dropped meanwhile
  std::string proxy;
  // Tested first, so it wins over a manual proxy as well. NoProxy matches no branch and leaves the
  // string empty, which turns proxies off.
  if (impl->options.bypass_proxy_for_loopback && is_loopback_url(request.url)) {
    proxy = "";
  } else if (const auto* manual = std::get_if<ProxyUrl>(&impl->options.proxy)) {
    proxy = manual->url;
  } else if (std::holds_alternative<ProxyDiscovery>(impl->options.proxy)) {
    auto lookup = [url = request.url] { return resolve_system_proxy(url); };
    proxy = co_await core::runtime::spawn_blocking(std::move(lookup));
  }
  auto transfer = std::make_shared<detail::Transfer>();
  // Set before submit(), after which callbacks on the driver thread read it.
  transfer->buffer_body = buffer_body;
  if (auto error = transfer->prepare(request, impl->options, proxy)) co_return std::unexpected(std::move(*error));
  impl->driver->submit(transfer);
  CancelUnlessTaken guard(impl->driver, transfer);
  auto head = co_await recv_async(transfer->head_receiver.channel());
  // No value means the sender was dropped without a result; a value can still hold the transfer's
  // own HttpError.
  if (!head) co_return std::unexpected(cancelled_error(transfer->safe_url));
  if (!*head) co_return std::unexpected(std::move(head->error()));
  transfer->head = std::move(**head);
  // From here on the stream's destructor does the cancelling.
  guard.taken();
  co_return HttpBodyStream(impl->driver, std::move(transfer));
}

asio::awaitable<std::expected<HttpResponse, HttpError>> HttpClient::send(HttpRequest request) {
  auto stream = co_await start(std::move(request), true);
  if (!stream) co_return std::unexpected(std::move(stream.error()));
  const auto& head = stream->head();
  // take_buffered_body() also marks the stream ended, so its destructor does not cancel.
  co_return HttpResponse{head.status, head.headers, stream->take_buffered_body(), head.url};
}

HttpBodyStream::HttpBodyStream(std::shared_ptr<detail::CurlDriver> driver, std::shared_ptr<Transfer> transfer)
    : driver_(std::move(driver)), transfer_(std::move(transfer)) {}
HttpBodyStream::HttpBodyStream(HttpBodyStream&&) noexcept = default;
// The transfer being replaced is cancelled first, as this stream will not read it again. The self
// check keeps an assignment to itself from cancelling its own transfer.
HttpBodyStream& HttpBodyStream::operator=(HttpBodyStream&& other) noexcept {
  if (this != &other) {
    cancel();
    driver_ = std::move(other.driver_);
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}
HttpBodyStream::~HttpBodyStream() { cancel(); }

void HttpBodyStream::cancel() {
  if (transfer_ && !transfer_->ended) driver_->cancel(transfer_);
}

const HttpResponseHead& HttpBodyStream::head() const { return transfer_->head; }

asio::awaitable<std::expected<std::optional<std::string>, HttpError>> HttpBodyStream::next_chunk() {
  auto transfer = transfer_;
  // Also the answer after an error: the failure is reported once, and later calls see the end.
  if (transfer->ended) co_return std::nullopt;
  auto event = co_await recv_async(transfer->body_receiver);
  if (!event) {
    transfer->ended = true;
    co_return std::unexpected(cancelled_error(transfer->safe_url));
  }
  switch (event->kind) {
    case detail::BodyEvent::Kind::data:
      // on_write sets paused and then reads queued; here queued is lowered and then paused is
      // read, so one side notices the other. With 64 waiting and curl paused, this makes 63 and
      // the exchange returns true, so the transfer resumes.
      transfer->queued.fetch_sub(1);
      if (transfer->paused.exchange(false)) driver_->resume(transfer);
      co_return std::optional<std::string>(std::move(event->data));
    case detail::BodyEvent::Kind::end:
      transfer->ended = true;
      co_return std::nullopt;
    case detail::BodyEvent::Kind::error:
      break;
  }
  transfer->ended = true;
  co_return std::unexpected(std::move(event->error));
}

// Call it once the head of a whole-body request has arrived: by then the driver thread has
// finished writing the string. The body is moved out, so it can be taken only once.
std::string HttpBodyStream::take_buffered_body() {
  transfer_->ended = true;
  return std::move(transfer_->buffered_body);
}

// Starts from the next unread piece. An error discards what was gathered so far.
asio::awaitable<std::expected<std::string, HttpError>> HttpBodyStream::read_all() {
  std::string body;
  for (;;) {
    auto chunk = co_await next_chunk();
    if (!chunk) co_return std::unexpected(std::move(chunk.error()));
    if (!*chunk) co_return body;
    body += **chunk;
  }
}

}  // namespace orvane::net
