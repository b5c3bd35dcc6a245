#pragma once
// The bounded, retrying WebSocket connect of every speech client that tries
// twice: two attempts within 30 s, each limited to what remains (at most
// 20 s); a failed attempt is repeated only when the retry rule allows it and
// more than 850 ms remain, after a pause of at most 350 ms and, when the
// route goes through the shared HTTP client, a forced rebuild of the clients.
// Each stage is logged under the client's tag; what differs between the
// services (what an attempt needs first, how a failure reads) is theirs.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

inline constexpr int kWsConnectAttempts = 2;

// What one attempt opens.
struct WsAttempt {
  // The handshake to send, or the URL the connector makes it from (the member service's form).
  std::variant<net::WsHandshakeRequest, std::string> target;
  std::string start_log_extra{};  // appended to the attempt's start log: " reqid=..."
};

// A failed attempt as the service words it.
struct WsAttemptFailure {
  std::string message;     // the connect's message should it end here
  std::string log_detail;  // the failure log's last fields: "error={}"
};

struct RetryingWsConnect {
  std::string_view tag;             // "[AliyunASR]"
  std::string_view refresh_reason;  // "aliyun_asr_reqwest_ws_retry"
  // Attempt n's target, made afresh (a new handshake key, a new token...);
  // a failure ends the connect at once with its text.
  std::function<boost::asio::awaitable<Result<WsAttempt>>(int attempt)> prepare;
  // The failure of an attempt that the connector refused or could not make.
  std::function<WsAttemptFailure(const net::WsConnectError&)> describe_failure;
  bool log_attempt_elapsed = false;  // the failure logs carry the attempt's elapsed_ms
  bool log_exhausted = true;         // an error log once every attempt failed
  std::string_view exhausted_prefix{};  // put before the last message once every attempt failed
  net::WsConnectSettings network{};
};

// The connection, or the last message after the prefix: "连接失败，请检查网络"
// when no attempt ran, "连接超时，请检查网络" after a timed-out attempt or an
// exhausted budget.
boost::asio::awaitable<Result<net::WsConnection>> retrying_ws_connect(RetryingWsConnect connect);

}  // namespace orvane::asr::cloud
