#pragma once
// The bounded, retrying WebSocket connect of the speech clients that try
// twice: two attempts within 30 s, each limited to what remains (at most
// 20 s); a failed attempt is repeated only when the retry rule allows it and
// more than 850 ms remain, after a pause of at most 350 ms and, when the
// route goes through the shared HTTP client, a forced rebuild of the clients.
// Each stage is logged under the client's tag.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "config/sections/proxy_mode.h"
#include "core/result.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

// The budget of every retrying connect, this one and the clients' own loops
// (whose per-attempt work and log lines are their own).
inline constexpr int kWsConnectAttempts = 2;
inline constexpr std::chrono::seconds kWsConnectBudget{30};
inline constexpr std::chrono::seconds kWsAttemptLimit{20};

// After failed attempt `attempt`: false when it was the last, was not
// retryable, or 850 ms or less remain before `deadline`. Otherwise, when
// `mode` routes the socket through the shared HTTP client, a forced rebuild
// of the clients (logged under `tag`), then a pause of at most 350 ms; true.
boost::asio::awaitable<bool> pause_before_ws_retry(int attempt, bool retryable,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   const config::ProxyMode& mode, std::string_view tag,
                                                   std::string_view refresh_reason);

struct RetryingWsConnect {
  std::string_view tag;             // "[AliyunASR]"
  std::string_view refresh_reason;  // "aliyun_asr_reqwest_ws_retry"
  // Each attempt's handshake, built afresh; a failure ends the connect at
  // once with its text.
  std::function<Result<net::WsHandshakeRequest>()> request;
  // The last message after a failed attempt (its error's text is not yet cleaned).
  std::function<std::string(const net::WsConnectError&)> failure_message;
  net::WsConnectSettings network{};
};

// The connection, or the last message: "连接失败，请检查网络" when no attempt
// ran, "连接超时，请检查网络" after a timed-out attempt or an exhausted budget.
boost::asio::awaitable<Result<net::WsConnection>> retrying_ws_connect(RetryingWsConnect connect);

}  // namespace orvane::asr::cloud
