/*
 * Sends a HEAD request ahead of the real one, with a table deciding per key whether it may run.
 * The coroutine asks try_begin_warmup first; once that returns true, the key stays in flight until
 * finish_warmup, called either with the outcome or by the guard's destructor. The table's mutex
 * covers its entries, while the clock is read before locking.
 */
#include "net/warmup.h"

#include "log/log.h"
#include "net/http_client_set.h"
#include "net/log_targets.h"

namespace orvane::net {

namespace {
constexpr auto kRequestLimit = std::chrono::seconds(2);
constexpr long long kAttemptSpacingSeconds = 15;
constexpr long long kSuccessQuietSeconds = 60;

long long whole_seconds(std::chrono::steady_clock::duration age) {
  return std::chrono::duration_cast<std::chrono::seconds>(age).count();
}

// Ends the warm-up as failed when the task is dropped mid-request, so the
// key is not left in flight for good.
struct FailUnlessFinished {
  // Both are borrowed, so the key has to be declared before the guard to outlive it in the
  // coroutine frame.
  WarmupTable& table;
  const std::string& key;
  bool finished = false;
  ~FailUnlessFinished() {
    if (!finished) table.finish_warmup(key, false);
  }
};
}  // namespace

bool WarmupTable::try_begin_warmup(const std::string& key) {
  const auto now = clock_.now_monotonic();
  std::lock_guard lock(mutex_);
  WarmupEntry& entry = entries_[key];
  if (entry.in_flight) return false;
  // Ages are cut to whole seconds: 59.9 s counts as 59 and is refused, 60 s passes. An attempt
  // begun at 0 s that succeeds at 2 s blocks the key until 62 s; had it failed, until 15 s.
  if (entry.last_success && whole_seconds(now - *entry.last_success) < kSuccessQuietSeconds) return false;
  if (entry.last_attempt && whole_seconds(now - *entry.last_attempt) < kAttemptSpacingSeconds) return false;
  entry.in_flight = true;
  entry.last_attempt = now;
  return true;
}

void WarmupTable::finish_warmup(const std::string& key, bool success) {
  const auto now = clock_.now_monotonic();
  std::lock_guard lock(mutex_);
  WarmupEntry& entry = entries_[key];
  entry.in_flight = false;
  // A failure leaves last_attempt and any earlier success in place, so the 15 s spacing still
  // holds after it.
  if (success) entry.last_success = now;
}

WarmupTable& warmup_table() {
  static WarmupTable table;
  return table;
}

boost::asio::awaitable<void> warm_up_ai_connection(std::string endpoint, std::string provider_id) {
  co_await warm_up_ai_connection(std::move(endpoint), std::move(provider_id), warmup_table(), http_clients());
}

boost::asio::awaitable<void> warm_up_ai_connection(std::string endpoint, std::string provider_id, WarmupTable& table,
                                                   HttpClientSets& clients) {
  const std::string key = "ai:" + provider_id + ":" + endpoint;
  const std::string route = clients.http_route_for_provider(provider_id);
  if (!table.try_begin_warmup(key)) {
    log::debug(kHttpClientLog, "[AI] Connection warmup skipped provider={} http_route={}", provider_id, route);
    co_return;
  }
  FailUnlessFinished guard{table, key};
  auto client = clients.http_client_for_provider(provider_id);
  HttpRequest request;
  request.method = "HEAD";
  request.url = endpoint;
  request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kRequestLimit);
  // Any answer counts, a 404 or 405 from a bare base URL included.
  const bool success = (co_await client->send(std::move(request))).has_value();
  // Set first, so the destructor does not report a failure on top of the real outcome.
  guard.finished = true;
  table.finish_warmup(key, success);
  log::debug(kHttpClientLog, "[AI] Connection warmup provider={} http_route={} success={}", provider_id, route, success);
}

}  // namespace orvane::net
