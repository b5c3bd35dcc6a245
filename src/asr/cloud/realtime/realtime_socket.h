#pragma once
// The one socket of every live speech client, and what the JSON-event
// services (Soniox, ElevenLabs, OpenAI) share about opening it: the upgrade
// request with its Host rule and the single 20 s connect attempt with the
// service's failure wording.
//
// A RealtimeSocket is one open connection split into a read half (its inbox,
// so a read that a caller gives up at a time limit loses nothing) and a
// write half (the stream behind a write lock, so a sender never waits for a
// reader and a socket task may write beside its reader). The connection
// answers pings itself; they still reach the reader.
//
// Made and used inside tasks of one runtime; one read and one write at a
// time, which the clients' own exclusive operations guarantee.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asr/asr_stream.h"
#include "core/result.h"
#include "core/runtime/async_mutex.h"
#include "net/ws/ws_connector.h"
#include "net/ws/ws_inbox.h"

namespace orvane::asr::cloud {

using WsSent = std::expected<void, net::WsIoError>;

// One message sent and flushed within `limit`, failures in the service's
// words: `timed_out`, or `failed_prefix` followed by the stream's error.
boost::asio::awaitable<Result<void>> send_worded(net::WsMessageStream& stream, net::WebSocketMessage message,
                                                 std::chrono::nanoseconds limit, std::string_view timed_out,
                                                 std::string_view failed_prefix);

class RealtimeSocket {
 public:
  // Starts the inbox on the current runtime.
  explicit RealtimeSocket(std::unique_ptr<net::WsMessageStream> connection);
  // Drops the connection without a close frame.
  ~RealtimeSocket();
  RealtimeSocket(const RealtimeSocket&) = delete;
  RealtimeSocket& operator=(const RealtimeSocket&) = delete;

  // The next message; none once the connection has ended (then for good),
  // or the read error that ended it.
  boost::asio::awaitable<net::WsReceived> receive();
  // The next message within `limit` (none when the limit ran out).
  boost::asio::awaitable<std::optional<net::WsReceived>> next(std::chrono::nanoseconds limit);

  // One message, sent and flushed, with no limit of its own.
  boost::asio::awaitable<WsSent> send(net::WebSocketMessage message);
  // One message within `limit`: none when it ran out.
  boost::asio::awaitable<std::optional<WsSent>> send_within(net::WebSocketMessage message,
                                                            std::chrono::nanoseconds limit);
  // `send_worded` on this socket's write half, the limit counted once the write lock is held.
  boost::asio::awaitable<Result<void>> send_worded(net::WebSocketMessage message, std::chrono::nanoseconds limit,
                                                   std::string_view timed_out, std::string_view failed_prefix);
  // One message within `limit`, counted once the write lock is held, its
  // failure explained by how the connection ended: "WebSocket send timeout
  // ({}s)", "WebSocket closed by server: code={}, reason={}", "WebSocket
  // error: {}" (the read error), else "WebSocket send error: {}".
  boost::asio::awaitable<Result<void>> send_explained(net::WebSocketMessage message, std::chrono::seconds limit);
  // A pong with the ping's payload; a failure to send it is of no interest.
  boost::asio::awaitable<void> answer_ping(std::string payload);
  // A close frame (`frame` none: without code or reason) within `limit`; the outcome is ignored.
  boost::asio::awaitable<void> send_close(std::chrono::nanoseconds limit, std::optional<net::CloseFrame> frame = {});
  // A close frame, then what the service still sends until the connection
  // ends, all within `limit`, whatever comes of it. Waiting for the end lets
  // the inbox's reader finish before the client goes.
  boost::asio::awaitable<void> send_close_and_drain(std::chrono::nanoseconds limit);

  // The write half itself, for the message senders that take a stream; only
  // for a client whose own sends never overlap.
  net::WsMessageStream& stream() { return *stream_; }

 private:
  boost::asio::awaitable<void> close_and_drain();

  std::shared_ptr<net::WsMessageStream> stream_;
  core::runtime::AsyncMutex write_lock_;
  net::WsInbox inbox_;
};

// How a service names itself in its failures.
struct RealtimeServiceNames {
  std::string_view endpoint;  // "Soniox": "Soniox WebSocket endpoint 无效: {}"
  std::string_view asr;       // "Soniox ASR": "Soniox ASR 连接失败: {}"
  bool status_with_reason;    // a refused handshake as "403 Forbidden" rather than "403"
};

// What a session asks of Soniox or ElevenLabs when it connects.
struct RealtimeConnect {
  std::optional<std::string> language{};
  std::string api_key{};
  std::string endpoint{};
  std::string model{};
  std::vector<std::string> hotwords{};
  net::WsConnectSettings network{};
};

// A GET upgrade request for `url`: Host (the port only when not the
// scheme's default), `extra` headers, Upgrade, Connection, a fresh
// Sec-WebSocket-Key and Sec-WebSocket-Version 13. Fails with the service's
// "endpoint 无效", "endpoint 缺少 host" or "构建 … WebSocket 请求失败" text.
Result<net::WsHandshakeRequest> realtime_ws_handshake(std::string_view url, const net::HttpHeaders& extra,
                                                      const RealtimeServiceNames& names);

// What a JSON-event service's client makes of one text message: an outcome
// to hand out, none to read on, or the message's parse failure as its text.
using RealtimeTextHandler = std::function<Result<std::optional<AsrOutcome>>(std::string_view text)>;

// Reads `socket` until `on_text` gives an outcome, answering pings. The end
// of the connection or a close frame sets `closed`, which ends the read with
// "{asr} 连接在转写完成前中断，请重试"; 10 s without a message, a socket error
// or an unreadable message is a service failure ("{asr} 读取结果超时",
// "{asr} WebSocket 错误: {}", the parse text), logged under `tag`.
boost::asio::awaitable<AsrOutcome> read_realtime_outcome(RealtimeSocket& socket, const RealtimeServiceNames& names,
                                                         std::string_view tag, bool& closed,
                                                         const RealtimeTextHandler& on_text);

// One attempt within 20 s: "{asr} 连接超时，请检查网络", "{asr} 连接失败: {}" or
// "{asr} 连接失败: HTTP {}".
boost::asio::awaitable<Result<std::unique_ptr<RealtimeSocket>>> connect_realtime_socket(
    net::WsHandshakeRequest request, const RealtimeServiceNames& names, net::WsConnectSettings settings);

// The endpoint setting trimmed, without trailing "/", with every "https://"
// turned into "wss://" and then every "http://" into "ws://".
std::string ws_scheme_endpoint(std::string_view endpoint);
// The reverse for an HTTP request: "wss://" into "https://", then "ws://" into "http://".
std::string http_scheme_endpoint(std::string_view endpoint);

// A connect failure as a live dictation shows it: "{asr} connection failed: {}",
// unless the client's text already names the service ("{asr} 连接失败: ...").
std::string realtime_connect_failure(std::string_view asr, std::string_view failure);

// "{asr} 连接在转写完成前中断，请重试".
std::string interrupted_stream_text(std::string_view asr);

// A close frame as the debug logs show it: "Some(CloseFrame { code: 1000, reason: \"\" })" or "None".
std::string close_frame_debug(const std::optional<net::CloseFrame>& frame);

// The name of a close code as the clients log it: "Normal", "Policy", ...;
// other codes by their range with the number, as in "Library(4001)".
std::string ws_close_code_name(std::uint16_t code);

}  // namespace orvane::asr::cloud
