/*
 * Opens a WebSocket connection to a realtime speech service and carries the traffic of one
 * session. realtime_ws_handshake builds the request, connect_realtime_socket turns it into a
 * RealtimeSocket, and read_realtime_outcome then reads until the text handler yields an outcome or
 * the session fails. Writes through RealtimeSocket take write_lock_ one at a time, so a pong
 * cannot cut into an audio message, while reads go through inbox_. The free functions at the end
 * turn endpoints, close codes and failures into text.
 */
#include "asr/cloud/realtime/realtime_socket.h"

#include <fmt/format.h>

#include "asr/cloud/log_target.h"
#include "asr/cloud/stream_rules.h"
#include "core/base64.h"
#include "core/random.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/transport_errors.h"
#include "net/url_parts.h"

namespace orvane::asr::cloud {

namespace realtime_socket {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kRealtimeConnectLimit = 20s;
// How long a failed write waits to learn how the connection ended.
constexpr auto kEndingWait = 1000ms;

// A message counts as sent only after the flush has succeeded too; if the send fails, the flush is
// skipped and the send's error returned.
asio::awaitable<WsSent> send_and_flush(net::WsMessageStream& stream, net::WebSocketMessage message) {
  auto sent = co_await stream.send_message(std::move(message));
  if (!sent) co_return sent;
  co_return co_await stream.flush();
}

bool has_line_break(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

std::string refused_status(const net::WsHttpRefusal& refusal, bool with_reason) {
  if (!with_reason) return std::to_string(refusal.status);
  // Gives "401" without the reason and "401 Unauthorized" with it; a status that has no phrase
  // gets the placeholder instead.
  const std::string_view reason = net::reason_phrase(refusal.status);
  return fmt::format("{} {}", refusal.status, reason.empty() ? "<unknown status code>" : reason);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, as it would match forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string without_trailing_slashes(std::string_view endpoint) {
  std::string text(core::trim_white_space(endpoint));
  while (text.ends_with('/')) text.pop_back();
  return text;
}

}  // namespace realtime_socket


Result<net::WsHandshakeRequest> realtime_ws_handshake(std::string_view url, const net::HttpHeaders& extra,
                                                      const RealtimeServiceNames& names) {
  auto parts = net::parse_url_parts(url);
  if (!parts) return fail(fmt::format("{} WebSocket endpoint 无效: {}", names.endpoint, parts.error()));
  if (parts->host.empty()) return fail(fmt::format("{} WebSocket endpoint 缺少 host", names.endpoint));
  net::WsHandshakeRequest request{.uri = std::string(url)};
  request.headers.push_back({"Host", net::host_header_value(*parts)});
  request.headers.insert(request.headers.end(), extra.begin(), extra.end());
  request.headers.push_back({"Upgrade", "websocket"});
  request.headers.push_back({"Connection", "Upgrade"});
  // RFC 6455 asks for 16 fresh random bytes per connection, which make 24 base64 characters.
  request.headers.push_back({"Sec-WebSocket-Key", core::base64_encode(core::random_bytes(16))});
  request.headers.push_back({"Sec-WebSocket-Version", "13"});
  for (const net::HttpHeader& header : request.headers) {
    // A key pasted with a line break must not add lines to the request.
    if (realtime_socket::has_line_break(header.value)) {
      return fail(fmt::format("构建 {} WebSocket 请求失败: invalid HTTP header value", names.endpoint));
    }
  }
  return request;
}

boost::asio::awaitable<Result<void>> send_worded(net::WsMessageStream& stream, net::WebSocketMessage message,
                                                 std::chrono::nanoseconds limit, std::string_view timed_out,
                                                 std::string_view failed_prefix) {
  // The result has two levels: the outer is empty when the time ran out, the inner holds the
  // write's own error. No lock is taken here.
  auto sent = co_await core::runtime::timeout(limit, realtime_socket::send_and_flush(stream, std::move(message)));
  if (!sent) co_return fail(std::string(timed_out));
  if (!*sent) co_return fail(std::string(failed_prefix) + sent->error().message);
  co_return Result<void>{};
}

// inbox_ is built from stream_, so stream_ must be declared before it in the class: members are
// initialised in declaration order.
RealtimeSocket::RealtimeSocket(std::unique_ptr<net::WsMessageStream> connection)
    : stream_(std::move(connection)), inbox_(stream_) {}

RealtimeSocket::~RealtimeSocket() = default;

boost::asio::awaitable<net::WsReceived> RealtimeSocket::receive() { return inbox_.receive(); }

boost::asio::awaitable<std::optional<net::WsReceived>> RealtimeSocket::next(std::chrono::nanoseconds limit) {
  // No message in time gives nullopt. Otherwise the value still tells apart a read error, the end
  // of the stream (empty inside) and a message.
  auto received = co_await core::runtime::timeout(limit, inbox_.receive());
  if (!received) co_return std::nullopt;
  co_return std::move(*received);
}

boost::asio::awaitable<WsSent> RealtimeSocket::send(net::WebSocketMessage message) {
  // Held until both send and flush are done, so the writes of two senders do not interleave.
  auto guard = co_await write_lock_.lock();
  co_return co_await realtime_socket::send_and_flush(*stream_, std::move(message));
}

boost::asio::awaitable<std::optional<WsSent>> RealtimeSocket::send_within(net::WebSocketMessage message,
                                                                          std::chrono::nanoseconds limit) {
  // The limit includes the wait for write_lock_, because it wraps send() as a whole. send_worded
  // and send_explained take the lock first and time only the write.
  auto sent = co_await core::runtime::timeout(limit, send(std::move(message)));
  if (!sent) co_return std::nullopt;
  co_return std::move(*sent);
}

boost::asio::awaitable<Result<void>> RealtimeSocket::send_worded(net::WebSocketMessage message,
                                                                 std::chrono::nanoseconds limit,
                                                                 std::string_view timed_out,
                                                                 std::string_view failed_prefix) {
  auto guard = co_await write_lock_.lock();
  co_return co_await cloud::send_worded(*stream_, std::move(message), limit, timed_out, failed_prefix);
}

boost::asio::awaitable<Result<void>> RealtimeSocket::send_explained(net::WebSocketMessage message,
                                                                    std::chrono::seconds limit) {
  auto guard = co_await write_lock_.lock();
  auto sent = co_await core::runtime::timeout(limit, realtime_socket::send_and_flush(*stream_, std::move(message)));
  // A timeout is reported at once, without asking how the connection ended.
  if (!sent) co_return fail(fmt::format("WebSocket send timeout ({}s)", limit.count()));
  if (*sent) co_return Result<void>{};
  // A write fails as "Operation canceled" when the service has just closed
  // or reset the connection; its own close code and reason say why.
  const std::optional<net::WsEnding> ending = co_await inbox_.ending(realtime_socket::kEndingWait);
  // The service's close frame comes first, then the error the inbox met, then the write's own
  // message. The lock is held all the while, so other writers wait too.
  if (ending && ending->close) {
    const net::CloseFrame& close = *ending->close;
    if (close.reason.empty()) co_return fail("WebSocket closed by server: code=" + ws_close_code_name(close.code));
    co_return fail(fmt::format("WebSocket closed by server: code={}, reason={}", ws_close_code_name(close.code),
                               close.reason));
  }
  if (ending && ending->error) co_return fail("WebSocket error: " + *ending->error);
  co_return fail("WebSocket send error: " + sent->error().message);
}

boost::asio::awaitable<void> RealtimeSocket::answer_ping(std::string payload) {
  // A pong must carry the ping's payload back unchanged (RFC 6455). If it cannot be written, that
  // is not reported and the caller just reads on.
  net::WebSocketMessage pong{net::WebSocketMessage::Kind::pong, std::move(payload), {}};
  (void)co_await send(std::move(pong));
}

boost::asio::awaitable<void> RealtimeSocket::send_close(std::chrono::nanoseconds limit,
                                                        std::optional<net::CloseFrame> frame) {
  (void)co_await send_within(net::WebSocketMessage::close_message(std::move(frame)), limit);
}

boost::asio::awaitable<void> RealtimeSocket::close_and_drain() {
  (void)co_await send(net::WebSocketMessage::close_message());
  // Messages arriving after our close are dropped; a read error or the end of the stream ends the
  // loop. Nothing here limits the time, which is left to send_close_and_drain.
  for (;;) {
    net::WsReceived received = co_await inbox_.receive();
    if (!received || !*received) co_return;
  }
}

boost::asio::awaitable<void> RealtimeSocket::send_close_and_drain(std::chrono::nanoseconds limit) {
  (void)co_await core::runtime::timeout(limit, close_and_drain());
}

// `closed` belongs to the caller and outlives the call: once it is set, a later call fails with
// the interrupted text without reading. names, tag and on_text are references or views, so they
// have to live until the outcome is there.
boost::asio::awaitable<AsrOutcome> read_realtime_outcome(RealtimeSocket& socket, const RealtimeServiceNames& names,
                                                         std::string_view tag, bool& closed,
                                                         const RealtimeTextHandler& on_text) {
  for (;;) {
    if (closed) co_return AsrServiceFailure{interrupted_stream_text(names.asr)};
    // kReadLimit applies to each wait, not to the whole call, so even a ping starts it anew.
    auto received = co_await socket.next(kReadLimit);
    std::string failure;
    if (!received) {
      failure = fmt::format("{} 读取结果超时", names.asr);
    } else if (!*received) {
      failure = fmt::format("{} WebSocket 错误: {}", names.asr, received->error().message);
    } else if (!**received) {
      // The stream ended without a close frame; the check at the top of the loop turns this into
      // the failure.
      closed = true;
      continue;
    } else {
      net::WebSocketMessage& message = ***received;
      if (message.kind == net::WebSocketMessage::Kind::close) {
        log::debug(kLogTarget, "{} WebSocket closed: {}", tag, close_frame_debug(message.close));
        closed = true;
        continue;
      }
      if (message.kind == net::WebSocketMessage::Kind::ping) {
        co_await socket.answer_ping(std::move(message.data));
        continue;
      }
      if (message.kind != net::WebSocketMessage::Kind::text) continue;
      auto outcome = on_text(message.data);
      // Three cases: an error becomes the failure below, an empty value means keep reading, and a
      // filled one is the outcome.
      if (outcome) {
        if (*outcome) co_return std::move(**outcome);
        continue;
      }
      failure = std::move(outcome.error());
    }
    log::warn(kLogTarget, "{} next_event failed: {}", tag, net::redact_provider_error(failure));
    co_return AsrServiceFailure{std::string(core::trim_white_space(failure))};
  }
}

boost::asio::awaitable<Result<std::unique_ptr<RealtimeSocket>>> connect_realtime_socket(
    net::WsHandshakeRequest request, const RealtimeServiceNames& names, net::WsConnectSettings settings) {
  auto connected = co_await core::runtime::timeout(
      realtime_socket::kRealtimeConnectLimit, net::connect_websocket_via_proxy(std::move(request), std::move(settings)));
  if (!connected) co_return fail(fmt::format("{} 连接超时，请检查网络", names.asr));
  if (!*connected) {
    const net::WsConnectError& error = connected->error();
    // With a refusal the server did answer, but with an HTTP status instead of switching
    // protocols; without one only the error's message is left to report.
    if (error.refusal) {
      const std::string status = realtime_socket::refused_status(*error.refusal, names.status_with_reason);
      co_return fail(fmt::format("{} 连接失败: HTTP {}", names.asr, status));
    }
    co_return fail(fmt::format("{} 连接失败: {}", names.asr, net::redact_error_urls(error.message)));
  }
  // The connector hands over only switched connections (101); any other
  // answer is a refusal above.
  co_return std::make_unique<RealtimeSocket>(std::move((*connected)->stream));
}

std::string ws_scheme_endpoint(std::string_view endpoint) {
  using namespace realtime_socket;
  // Trailing slashes go first, then both schemes are swapped. An endpoint that already has a
  // WebSocket scheme keeps it.
  return replace_all(replace_all(without_trailing_slashes(endpoint), "https://", "wss://"), "http://", "ws://");
}

std::string http_scheme_endpoint(std::string_view endpoint) {
  using namespace realtime_socket;
  return replace_all(replace_all(without_trailing_slashes(endpoint), "wss://", "https://"), "ws://", "http://");
}

std::string realtime_connect_failure(std::string_view asr, std::string_view failure) {
  // A message from connect_realtime_socket begins with names.asr; where that is the same text as
  // asr, a second prefix would only repeat it.
  if (failure.starts_with(asr)) return std::string(failure);
  return fmt::format("{} connection failed: {}", asr, failure);
}

std::string interrupted_stream_text(std::string_view asr) {
  return fmt::format("{} 连接在转写完成前中断，请重试", asr);
}

std::string close_frame_debug(const std::optional<net::CloseFrame>& frame) {
  if (!frame) return "None";
  // Doubled braces print as single ones: Some(CloseFrame { code: 1000, reason: "" }).
  return fmt::format("Some(CloseFrame {{ code: {}, reason: \"{}\" }})", frame->code, frame->reason);
}

std::string ws_close_code_name(std::uint16_t code) {
  switch (code) {
    case 1000: return "Normal";
    case 1001: return "Away";
    case 1002: return "Protocol";
    case 1003: return "Unsupported";
    case 1005: return "Status";
    case 1006: return "Abnormal";
    case 1007: return "Invalid";
    case 1008: return "Policy";
    case 1009: return "Size";
    case 1010: return "Extension";
    case 1011: return "Error";
    case 1012: return "Restart";
    case 1013: return "Again";
    case 1015: return "Tls";
    default: break;
  }
  // Codes without a name above are shown by range with their number: 1016 is "Reserved(1016)",
  // 3000 "Iana(3000)", 4001 "Library(4001)". 1004, 1014 and everything below 1000 or above 4999
  // come out as "Bad", for example "Bad(1004)".
  const char* range = code >= 1016 && code <= 2999   ? "Reserved"
                      : code >= 3000 && code <= 3999 ? "Iana"
                      : code >= 4000 && code <= 4999 ? "Library"
                                                     : "Bad";
  return fmt::format("{}({})", range, code);
}

}  // namespace orvane::asr::cloud
