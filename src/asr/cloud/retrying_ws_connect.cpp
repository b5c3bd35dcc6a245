#include "asr/cloud/retrying_ws_connect.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "asr/cloud/log_target.h"
#include "asr/cloud/stream_rules.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "net/http_client_set.h"

namespace orvane::asr::cloud {

namespace retrying_ws_connect_steps {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

constexpr std::chrono::seconds kBudget{30};
constexpr std::chrono::seconds kAttemptLimit{20};
constexpr auto kRetryPause = 350ms;
constexpr auto kRetryNeedsMoreThan = 850ms;
constexpr std::string_view kConnectFailed = "连接失败，请检查网络";
constexpr std::string_view kConnectTimedOut = "连接超时，请检查网络";

long long retry_ms(std::chrono::nanoseconds duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

asio::awaitable<net::WsConnectResult> open(WsAttempt attempt, net::WsConnectSettings network) {
  if (auto* request = std::get_if<net::WsHandshakeRequest>(&attempt.target)) {
    co_return co_await net::connect_websocket_via_proxy(std::move(*request), std::move(network));
  }
  co_return co_await net::connect_websocket_via_proxy_member(std::get<std::string>(std::move(attempt.target)),
                                                             std::move(network));
}

// After failed attempt `attempt`: false when it was the last, was not
// retryable, or 850 ms or less remain before `deadline`. Otherwise, when
// `mode` routes the socket through the shared HTTP client, a forced rebuild
// of the clients, then a pause of at most 350 ms; true.
asio::awaitable<bool> pause_before_retry(const RetryingWsConnect& connect, int attempt, bool retryable,
                                         Instant deadline, const config::ProxyMode& mode, const core::Clock& clock) {
  const auto left = deadline - clock.now_monotonic();
  if (attempt >= kWsConnectAttempts || !retryable || left <= kRetryNeedsMoreThan) co_return false;
  if (auto through_client = net::proxy_mode_needs_http_client(mode); through_client && *through_client) {
    const bool refreshed = net::refresh_all_http_clients(true, connect.refresh_reason);
    log::info(kLogTarget,
              "{} refreshed_http_clients_before_retry attempt={} mode={} force=true refreshed={} retry_after_ms={}",
              connect.tag, attempt, net::proxy_mode_name(mode), refreshed, retry_ms(kRetryPause));
  }
  co_await core::runtime::sleep(std::min<std::chrono::nanoseconds>(left, kRetryPause));
  co_return true;
}

}  // namespace retrying_ws_connect_steps

boost::asio::awaitable<Result<net::WsConnection>> retrying_ws_connect(RetryingWsConnect connect) {
  using namespace retrying_ws_connect_steps;
  const core::Clock& clock = core::runtime::Runtime::require_current("retrying_ws_connect").clock();
  const net::HttpClientSets& clients = connect.network.clients ? *connect.network.clients : net::http_clients();
  const Instant deadline = clock.now_monotonic() + kBudget;
  std::string last_message(kConnectFailed);
  for (int attempt = 1; attempt <= kWsConnectAttempts; ++attempt) {
    if (clock.now_monotonic() >= deadline) {
      last_message = kConnectTimedOut;
      break;
    }
    auto prepared = co_await connect.prepare(attempt);
    if (!prepared) co_return fail(prepared.error());
    // The preparation may have taken time of its own (a token request).
    const auto remaining = std::max<std::chrono::nanoseconds>(deadline - clock.now_monotonic(), 0ns);
    if (remaining == 0ns) {
      last_message = kConnectTimedOut;
      break;
    }
    const auto limit = std::min<std::chrono::nanoseconds>(remaining, kAttemptLimit);
    const config::ProxyMode mode = clients.current_proxy_mode();
    const std::string_view mode_name = net::proxy_mode_name(mode);
    log::debug(kLogTarget, "{} websocket_connect_start attempt={}/{} mode={} timeout_ms={} remaining_ms={}{}", connect.tag,
               attempt, kWsConnectAttempts, mode_name, retry_ms(limit), retry_ms(remaining), prepared->start_log_extra);

    const Instant socket_started = clock.now_monotonic();
    auto attempted = co_await core::runtime::timeout(limit, open(std::move(*prepared), connect.network));
    const std::string elapsed =
        connect.log_attempt_elapsed ? fmt::format(" elapsed_ms={}", retry_ms(clock.now_monotonic() - socket_started)) : "";
    bool retryable = true;
    if (!attempted) {
      last_message = kConnectTimedOut;
      log::warn(kLogTarget, "{} websocket_connect_failed attempt={}/{} mode={}{} retryable=true error=timeout",
                connect.tag, attempt, kWsConnectAttempts, mode_name, elapsed);
    } else if (!*attempted) {
      const net::WsConnectError& error = attempted->error();
      retryable = is_retryable_ws_connect_error(error);
      WsAttemptFailure failure = connect.describe_failure(error);
      last_message = std::move(failure.message);
      log::warn(kLogTarget, "{} websocket_connect_failed attempt={}/{} mode={}{} retryable={} {}", connect.tag, attempt,
                kWsConnectAttempts, mode_name, elapsed, retryable, failure.log_detail);
    } else {
      if (attempt > 1) {
        log::info(kLogTarget, "{} websocket_connect_recovered attempt={} mode={}", connect.tag, attempt, mode_name);
      }
      co_return std::move(**attempted);
    }
    if (!co_await pause_before_retry(connect, attempt, retryable, deadline, mode, clock)) break;
  }
  if (connect.log_exhausted) {
    log::error(kLogTarget, "{} WebSocket connection failed after {} attempts: {}", connect.tag, kWsConnectAttempts,
               last_message);
  }
  co_return fail(std::string(connect.exhausted_prefix) + last_message);
}

}  // namespace orvane::asr::cloud
