#include "asr/cloud/retrying_ws_connect.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "asr/cloud/log_target.h"
#include "asr/cloud/stream_rules.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "net/http_client_set.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kRetryPause = 350ms;
constexpr auto kRetryNeedsMoreThan = 850ms;

long long retry_ms(std::chrono::nanoseconds duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

}  // namespace

asio::awaitable<bool> pause_before_ws_retry(int attempt, bool retryable, std::chrono::steady_clock::time_point deadline,
                                           const config::ProxyMode& mode, std::string_view tag,
                                           std::string_view refresh_reason) {
  const core::Clock& clock = core::runtime::Runtime::require_current("pause_before_ws_retry").clock();
  const auto left = deadline - clock.now_monotonic();
  if (attempt >= kWsConnectAttempts || !retryable || left <= kRetryNeedsMoreThan) co_return false;
  if (auto through_client = net::proxy_mode_needs_http_client(mode); through_client && *through_client) {
    const bool refreshed = net::refresh_all_http_clients(true, refresh_reason);
    log::info(kLogTarget,
              "{} refreshed_http_clients_before_retry attempt={} mode={} force=true refreshed={} retry_after_ms={}", tag,
              attempt, net::proxy_mode_name(mode), refreshed, retry_ms(kRetryPause));
  }
  co_await core::runtime::sleep(std::min<std::chrono::nanoseconds>(left, kRetryPause));
  co_return true;
}

asio::awaitable<Result<net::WsConnection>> retrying_ws_connect(RetryingWsConnect connect) {
  const core::Clock& clock = core::runtime::Runtime::require_current("retrying_ws_connect").clock();
  const net::HttpClientSets& clients = connect.network.clients ? *connect.network.clients : net::http_clients();
  const auto deadline = clock.now_monotonic() + kWsConnectBudget;
  std::string last_message = "连接失败，请检查网络";
  for (int attempt = 1; attempt <= kWsConnectAttempts; ++attempt) {
    const auto remaining = std::max<std::chrono::nanoseconds>(deadline - clock.now_monotonic(), 0ns);
    if (remaining == 0ns) {
      last_message = "连接超时，请检查网络";
      break;
    }
    const auto limit = std::min<std::chrono::nanoseconds>(remaining, kWsAttemptLimit);
    const config::ProxyMode mode = clients.current_proxy_mode();
    const std::string_view mode_name = net::proxy_mode_name(mode);
    log::debug(kLogTarget, "{} websocket_connect_start attempt={}/{} mode={} timeout_ms={} remaining_ms={}", connect.tag,
               attempt, kWsConnectAttempts, mode_name, retry_ms(limit), retry_ms(remaining));
    auto request = connect.request();
    if (!request) co_return fail(request.error());

    auto attempted = co_await core::runtime::timeout(
        limit, net::connect_websocket_via_proxy(std::move(*request), connect.network));
    bool retryable = true;
    if (!attempted) {
      last_message = "连接超时，请检查网络";
      log::warn(kLogTarget, "{} websocket_connect_failed attempt={}/{} mode={} retryable=true error=timeout",
                connect.tag, attempt, kWsConnectAttempts, mode_name);
    } else if (!*attempted) {
      const net::WsConnectError& error = attempted->error();
      retryable = is_retryable_ws_connect_error(error);
      last_message = connect.failure_message(error);
      log::warn(kLogTarget, "{} websocket_connect_failed attempt={}/{} mode={} retryable={} error={}", connect.tag,
                attempt, kWsConnectAttempts, mode_name, retryable, last_message);
    } else {
      if (attempt > 1) {
        log::info(kLogTarget, "{} websocket_connect_recovered attempt={} mode={}", connect.tag, attempt, mode_name);
      }
      co_return std::move(**attempted);
    }
    if (!co_await pause_before_ws_retry(attempt, retryable, deadline, mode, connect.tag, connect.refresh_reason)) break;
  }
  log::error(kLogTarget, "{} WebSocket connection failed after {} attempts: {}", connect.tag, kWsConnectAttempts, last_message);
  co_return fail(last_message);
}

}  // namespace orvane::asr::cloud
