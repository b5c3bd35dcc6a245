/*
 * Runs a scripted HTTP server on the loopback address, with a coroutine serving each connection.
 * For each request, serve() reads header and body, take_reply() records the request and picks an
 * answer from the gate or the route's queue, and write_reply() sends it with the scripted pauses,
 * holds and resets. Test threads script routes and read the records under a mutex. The state of
 * held replies has no lock: it belongs to the server thread, so release() posts its work there.
 */
#include "support/http_test_server.h"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "support/loopback_listener.h"

namespace orvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

std::string header_value(const HttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (header.name == name) return header.value;
  }
  return "<missing>";
}

using asio::use_awaitable;

namespace {

// Large enough for a recorded audio upload.
constexpr std::uint64_t kMaxRequestBody = 64 * 1024 * 1024;

// Without a '?' find returns npos, and substr then keeps the whole target.
std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

// Linger 0: close() sends RST, as a server or middlebox that drops the connection does.
void reset_connection(beast::tcp_stream& stream) {
  boost::system::error_code ec;
  stream.socket().set_option(asio::socket_base::linger(true, 0), ec);
  stream.socket().close(ec);
}

void add_headers(http::fields& fields, const HttpHeaders& headers) {
  for (const auto& header : headers) {
    // insert, unlike set, keeps fields that share a name, so a reply can carry the same header
    // twice.
    fields.insert(header.name, header.value);
  }
}

}  // namespace

HttpReply HttpReply::text(std::string body, int status) {
  return HttpReply{
      .status = status, .headers = {{"Content-Type", "text/plain; charset=utf-8"}}, .body = std::move(body)};
}

HttpReply HttpReply::json(std::string body, int status) {
  return HttpReply{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

HttpReply HttpReply::chunked(std::vector<std::string> chunks, std::chrono::milliseconds chunk_delay) {
  return HttpReply{.chunks = std::move(chunks), .chunk_delay = chunk_delay};
}

HttpReply HttpReply::pieces(std::vector<std::string> chunks, std::chrono::milliseconds chunk_delay) {
  return HttpReply{.chunks = std::move(chunks), .chunk_delay = chunk_delay, .sized = true};
}

// One chunk per event means that `hold_at` and `reset_at` count events here. With no events the
// chunk list stays empty, and write_reply sends an empty body with a Content-Length.
HttpReply HttpReply::sse(const std::vector<SseEvent>& events, std::chrono::milliseconds chunk_delay) {
  HttpReply reply{.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}},
                  .chunk_delay = chunk_delay};
  for (const auto& event : events) {
    reply.chunks.push_back(format_sse_event(event));
  }
  return reply;
}

HttpReply HttpReply::connection_reset() { return HttpReply{.reset = true}; }

std::string format_sse_event(const SseEvent& event) {
  std::string text;
  if (!event.event.empty()) {
    text += "event: " + event.event + "\n";
  }
  std::string_view rest = event.data;
  // The body runs at least once, so empty data still gives one "data: " line. A newline at the end
  // of the data gives an extra empty line: "a\n" becomes "data: a" and "data: ".
  for (;;) {
    const auto end = rest.find('\n');
    text += "data: ";
    text += rest.substr(0, end);
    text += '\n';
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return text + "\n";
}

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (beast::iequals(header.name, name)) {
      return header.value;
    }
  }
  return {};
}

struct HttpTestServer::Impl {
  // Guarded by `mutex`; the test thread and the server thread share them.
  mutable std::mutex mutex;
  // Mutable, as the mutex is, because the const method wait_for_requests() waits on it.
  mutable std::condition_variable request_arrived;
  // Keyed by method and path. A queue in here is never empty: on() adds a reply as it creates the
  // queue, and take_reply leaves the last one in place.
  std::map<std::pair<std::string, std::string>, std::deque<HttpReply>> routes;
  std::vector<RecordedRequest> received;
  std::vector<ReplyWritten> written;
  Gate gate;

  // Server thread only.
  bool released = false;
  // Timers of the replies now waiting. They live in the coroutines, which take their pointer out
  // again before the timer goes away.
  std::vector<asio::steady_timer*> held;

  // Declared last: its destructor stops the server thread before the state
  // above goes away.
  LoopbackListener listener{[this](asio::ip::tcp::socket socket) { return serve(std::move(socket)); }};

  asio::awaitable<void> serve(asio::ip::tcp::socket socket);
  HttpReply take_reply(const http::request<http::string_body>& request);
  asio::awaitable<void> write_reply(beast::tcp_stream& stream, const HttpReply& reply,
                                    const http::request<http::string_body>& request);
  asio::awaitable<void> wait_until_released();
  asio::awaitable<void> pause(std::chrono::milliseconds delay);
};

asio::awaitable<void> HttpTestServer::Impl::serve(asio::ip::tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  // Kept across the loop, because a read may already take in bytes of the next request on the
  // connection.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser handles a single message, so each request gets a new one.
    http::request_parser<http::string_body> parser;
    parser.body_limit(kMaxRequestBody);
    boost::system::error_code ec;
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    if (ec) {
      co_return;  // the client closed the connection between requests
    }
    // Clients such as curl wait for this before sending a large body.
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      http::response<http::empty_body> go_on{http::status::continue_, parser.get().version()};
      co_await http::async_write(stream, go_on, use_awaitable);
    }
    co_await http::async_read(stream, buffer, parser, use_awaitable);
    const http::request<http::string_body> request = parser.release();
    const HttpReply reply = take_reply(request);
    if (reply.reset) {
      reset_connection(stream);
      co_return;
    }
    co_await write_reply(stream, reply, request);
    // The client asked for the connection to end. Shutting down the sending side tells it that the
    // reply is complete; the socket closes when the coroutine ends.
    if (!request.keep_alive()) {
      stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
      co_return;
    }
  }
}

// Records the request and chooses its reply in one locked step. The request is recorded whatever
// the answer is, be it a refusal, a 404 or a reset, and before anything is sent, so a test can
// wait for a request whose reply is held.
HttpReply HttpTestServer::Impl::take_reply(const http::request<http::string_body>& request) {
  RecordedRequest record{std::string(request.method_string()), std::string(request.target()), {}, request.body()};
  for (const auto& field : request) {
    record.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  }
  const std::lock_guard lock(mutex);
  // The lookup and the gate both need `record`, so they come before it is moved into `received`.
  const auto route = routes.find(std::pair{record.method, std::string(path_of(record.target))});
  std::optional<HttpReply> refused = gate ? gate(record) : std::nullopt;
  received.push_back(std::move(record));
  request_arrived.notify_all();
  if (refused) {
    return std::move(*refused);
  }
  if (route == routes.end()) {
    return HttpReply{.status = 404};
  }
  auto& queue = route->second;
  // Copied, since the last reply stays in the queue for later requests. With 503 and then 200
  // scripted, the first request gets 503 and removes it; the second and later ones get 200.
  HttpReply reply = queue.front();
  if (queue.size() > 1) {
    queue.pop_front();
  }
  return reply;
}

// A HEAD request gets the headers the same GET would get, Content-Length
// included, and no body.
asio::awaitable<void> HttpTestServer::Impl::write_reply(beast::tcp_stream& stream, const HttpReply& reply,
                                                        const http::request<http::string_body>& request) {
  const bool head = request.method() == http::verb::head;
  // An unset `hold_at` equals no part number, so such a reply is never held.
  auto hold_before = [&](std::size_t part) { return reply.hold_at == part; };
  co_await pause(reply.head_delay);
  if (hold_before(0)) {
    co_await wait_until_released();
  }
  // A plain body goes out as one message. Only `hold_at` 0 has an effect on this path; `reset_at`
  // and higher holds apply to chunks.
  if (reply.chunks.empty()) {
    http::response<http::string_body> response{static_cast<http::status>(reply.status), request.version()};
    add_headers(response.base(), reply.headers);
    response.body() = reply.body;
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    // With a serializer of its own the header can be written alone. For HEAD the body is thus left
    // out, while prepare_payload has already set its Content-Length.
    http::response_serializer<http::string_body> serializer{response};
    if (head) {
      co_await http::async_write_header(stream, serializer, use_awaitable);
    } else {
      co_await http::async_write(stream, serializer, use_awaitable);
    }
    co_return;
  }
  // The message has an empty body because the chunks are written by hand below; this gives each
  // its own write, with a pause, hold or reset between them.
  http::response<http::empty_body> response{static_cast<http::status>(reply.status), request.version()};
  add_headers(response.base(), reply.headers);
  response.keep_alive(request.keep_alive());
  if (reply.sized) {
    std::size_t total = 0;
    for (const auto& chunk : reply.chunks) total += chunk.size();
    // A length of the test's own (one the pieces do not reach) stays as given.
    if (response.find(http::field::content_length) == response.end()) response.content_length(total);
  } else {
    response.chunked(true);
  }
  http::response_serializer<http::empty_body> serializer{response};
  co_await http::async_write_header(stream, serializer, use_awaitable);
  if (head) {
    co_return;
  }
  ReplyWritten times;
  for (std::size_t i = 0; i < reply.chunks.size(); ++i) {
    // Checked before the hold and the pause of the same chunk. With `reset_at` 2, chunks 0 and 1
    // are sent and then the connection is reset; with 0 only the headers are.
    if (reply.reset_at == i) {
      reset_connection(stream);
      co_return;
    }
    // The first chunk follows the headers directly, as a hold at 0 was already served before them.
    if (i > 0) {
      if (hold_before(i)) {
        co_await wait_until_released();
      }
      co_await pause(reply.chunk_delay);
    }
    if (reply.sized) {
      co_await asio::async_write(stream, asio::buffer(reply.chunks[i]), use_awaitable);
    } else {
      co_await asio::async_write(stream, http::make_chunk(asio::buffer(reply.chunks[i])), use_awaitable);
    }
    if (i == 0) times.first_chunk = std::chrono::system_clock::now();
  }
  // The pieces are out, but in chunked encoding the closing chunk is not, so the client can tell
  // that the body was cut short.
  if (reply.reset_at == reply.chunks.size()) {
    reset_connection(stream);
    co_return;
  }
  // Holds back only the end of the body: the client has the last piece but cannot yet know that it
  // is the last.
  if (hold_before(reply.chunks.size())) {
    co_await wait_until_released();
  }
  if (!reply.sized) co_await asio::async_write(stream, http::make_chunk_last(), use_awaitable);
  times.end = std::chrono::system_clock::now();
  // Locked after the final co_await, so the mutex is not held while the coroutine is suspended.
  // Replies that were reset on the way do not get here and leave no entry.
  const std::lock_guard lock(mutex);
  written.push_back(times);
}

asio::awaitable<void> HttpTestServer::Impl::wait_until_released() {
  if (released) {
    co_return;
  }
  // This timer serves as a signal. Its expiry lies at the end of time, so in practice only
  // cancel() ends the wait.
  asio::steady_timer signal(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  held.push_back(&signal);
  // Also unregisters when the server drops the connection mid-wait.
  struct Unregister {
    std::vector<asio::steady_timer*>& held;
    asio::steady_timer* signal;
    ~Unregister() { std::erase(held, signal); }
  } unregister{held, &signal};
  // A cancelled wait ends with an error; it is taken in here so that release() does not raise an
  // exception in the coroutine.
  boost::system::error_code cancelled;
  co_await signal.async_wait(asio::redirect_error(use_awaitable, cancelled));
}

asio::awaitable<void> HttpTestServer::Impl::pause(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) {
    co_return;
  }
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(use_awaitable);
}

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {}

HttpTestServer::~HttpTestServer() = default;

std::uint16_t HttpTestServer::port() const { return impl_->listener.port(); }

std::vector<ReplyWritten> HttpTestServer::replies_written() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->written;
}

std::string HttpTestServer::url(std::string_view path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(port()) + std::string(path_and_query);
}

void HttpTestServer::on(std::string method, std::string path, HttpReply reply) {
  const std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}].push_back(std::move(reply));
}

// The recorded requests, the gate and an earlier release() stay in effect.
void HttpTestServer::clear_routes() {
  const std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
}

void HttpTestServer::set_gate(Gate gate) {
  const std::lock_guard lock(impl_->mutex);
  impl_->gate = std::move(gate);
}

void HttpTestServer::release() {
  asio::post(impl_->listener.context(), [impl = impl_.get()] {
    // The flag is for replies that reach their hold later, the loop for those waiting now.
    // cancel() only queues the waiting coroutines to resume, so they do not remove themselves from
    // `held` while it is being walked.
    impl->released = true;
    for (auto* signal : impl->held) {
      signal->cancel();
    }
  });
}

std::vector<RecordedRequest> HttpTestServer::requests() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

bool HttpTestServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // The condition looks at the total received, so requests that arrived before the call count, and
  // the call returns at once when there are enough.
  return impl_->request_arrived.wait_for(lock, timeout, [&] { return impl_->received.size() >= count; });
}

}  // namespace orvane::test
