/*
 * Repeats one model call until it succeeds, fails for good or uses up its attempts. The state
 * lives in the loop of send_llm_request_with_retry: the last error text decides whether to go on,
 * which reason to announce and how long to wait, and the base delay grows with each retry. Before
 * another attempt the provider's HTTP client is refreshed, and the next send picks up the new one
 * by itself.
 */
#include "agent/llm_client/llm_retry.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "agent/context_window.h"
#include "agent/llm_client/llm_failures.h"
#include "agent_records/log_target.h"
#include "core/random.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::agent {

namespace llm_retry_detail {

constexpr std::uint64_t kFirstDelayMs = 500;
constexpr std::uint64_t kMaxDelayMs = 10000;

std::uint64_t random_u64() {
  std::array<std::uint8_t, sizeof(std::uint64_t)> bytes{};
  core::fill_random(bytes);
  std::uint64_t value = 0;
  std::memcpy(&value, bytes.data(), bytes.size());
  return value;
}

// The server's hint when the last error carries one, else the back-off and
// up to a quarter of it again.
std::uint64_t delay_ms(const std::string& last_error, std::uint64_t base) {
  if (const auto hinted = parse_retry_after_marker(last_error)) return *hinted;
  // The + 1 makes the quarter inclusive: for a base of 500 the remainder runs from 0 to 125, so
  // the wait is 500 to 625 ms. A server's hint has returned above, without jitter.
  return base + random_u64() % (base / 4 + 1);
}

std::string_view mode_label() { return net::proxy_mode_name(net::current_proxy_mode()); }

}  // namespace llm_retry_detail

boost::asio::awaitable<Result<ModelAnswer>> send_llm_request_with_retry(std::optional<LlmTraceContext> trace,
                                                                        LlmRequest request, core::EventBus* events,
                                                                        AgentProfile profile,
                                                                        std::optional<std::string> run_id) {
  using namespace llm_retry_detail;
  request.assistant_chat = profile == AgentProfile::assistant_chat;
  std::uint64_t base = kFirstDelayMs;
  std::string last_error;
  for (std::uint32_t attempt = 0;; ++attempt) {
    if (attempt > 0) {
      const std::uint64_t delay = delay_ms(last_error, base);
      log::info(kLogTarget, "[Agent LLM] Retry {}/{}, delay {}ms", attempt, MAX_LLM_RETRIES, delay);
      if (events) {
        const RetryNotice notice{attempt, MAX_LLM_RETRIES, delay, retry_reason(last_error)};
        emit_agent_event_for_run(*events, StatusChangeEvent{SessionStatus::retrying, notice}, profile, run_id);
      }
      co_await core::runtime::sleep(std::chrono::milliseconds(delay));
      // The base doubles after a hinted wait too. With three retries the bases used are 500, 1000
      // and 2000 ms, so the cap comes into play only if MAX_LLM_RETRIES grows.
      base = std::min(base * 2, kMaxDelayMs);
    }
    if (trace) trace->attempt = attempt + 1;
    // The pointer refers to this coroutine's own copy of the context, which stays in place while
    // the call is awaited.
    auto answer = co_await send_llm_request(trace ? &*trace : nullptr, request);
    if (answer) {
      if (attempt > 0) {
        log::info(kLogTarget, "[Agent LLM] transport_recovered provider={} proxy_mode={} http_route={} retries={}",
                  request.provider, mode_label(), net::http_route_for_provider(request.provider), attempt);
      }
      co_return answer;
    }
    last_error = answer.error();
    // An overflow is the caller's to mend: it compacts and calls again.
    if (is_context_overflow_error(last_error) || attempt == MAX_LLM_RETRIES || !is_retryable_llm_error(last_error)) {
      co_return answer;
    }
    // Mode and route are read before the refresh, so the log line gives the values from before it.
    const std::string_view mode = mode_label();
    const std::string route = net::http_route_for_provider(request.provider);
    const bool refreshed = net::refresh_http_client_for_provider(request.provider);
    log::warn(kLogTarget,
              "[Agent LLM] transport_retry provider={} proxy_mode={} http_route={} attempt={}/{} refreshed_client={} "
              "error={}",
              request.provider, mode, route, attempt + 1, MAX_LLM_RETRIES + 1, refreshed,
              net::redact_error_urls(last_error));
  }
}

}  // namespace orvane::agent
