#pragma once
// What the Soniox, ElevenLabs and OpenAI realtime clients share about their
// socket: the upgrade request with its Host rule, the single 20 s connect
// attempt with the service's failure wording, and one open connection split
// into a write half (the stream) and a read half (its inbox, so a read that
// a caller gives up loses nothing).
//
// Runs on the caller's task; the client owning a RealtimeSocket awaits one
// operation at a time.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "asr/asr_stream.h"
#include "core/result.h"
#include "net/ws/ws_connector.h"
#include "net/ws/ws_inbox.h"

namespace orvane::asr::cloud {

// How a service names itself in its failures.
struct RealtimeServiceNames {
  std::string_view endpoint;  // "Soniox": "Soniox WebSocket endpoint 无效: {}"
  std::string_view asr;       // "Soniox ASR": "Soniox ASR 连接失败: {}"
  bool status_with_reason;    // a refused handshake as "403 Forbidden" rather than "403"
};

// A GET upgrade request for `url`: Host (the port only when not the
// scheme's default), `extra` headers, Upgrade, Connection, a fresh
// Sec-WebSocket-Key and Sec-WebSocket-Version 13. Fails with the service's
// "endpoint 无效", "endpoint 缺少 host" or "构建 … WebSocket 请求失败" text.
Result<net::WsHandshakeRequest> realtime_ws_handshake(std::string_view url, const net::HttpHeaders& extra,
                                                      const RealtimeServiceNames& names);

struct RealtimeSocket {
  explicit RealtimeSocket(std::unique_ptr<net::WsMessageStream> connection);

  std::shared_ptr<net::WsMessageStream> stream;  // the write half
  net::WsInbox inbox;                            // the read half

  // The next message within `limit` (none when the limit ran out).
  boost::asio::awaitable<std::optional<net::WsReceived>> next(std::chrono::nanoseconds limit);
  // A pong with the ping's payload; a failure to send it is of no interest.
  boost::asio::awaitable<void> answer_ping(std::string payload);
  // A close frame, then what the service still sends until the connection
  // ends, all within `limit`, whatever comes of it. Waiting for the end lets
  // the inbox's reader finish before the client goes.
  boost::asio::awaitable<void> send_close(std::chrono::nanoseconds limit);

 private:
  boost::asio::awaitable<void> close_and_drain();
};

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

}  // namespace orvane::asr::cloud
