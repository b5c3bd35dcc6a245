#pragma once
// Opening the correction provider's connection while the user still speaks,
// so that the correction request finds a ready connection in the pool.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.h"

namespace orvane::net {

class HttpClientSets;

struct WarmupEntry {
  std::optional<std::chrono::steady_clock::time_point> last_attempt{};
  std::optional<std::chrono::steady_clock::time_point> last_success{};
  bool in_flight = false;
};

// Keeps warm-ups of one key ("ai:<provider>:<endpoint>") from running in
// parallel, more often than every 15 s, or within 60 s of a success.
// Any thread; the mutex is never held across a request.
class WarmupTable {
 public:
  explicit WarmupTable(const core::Clock& clock = core::system_clock()) : clock_(clock) {}

  bool try_begin_warmup(const std::string& key);
  void finish_warmup(const std::string& key, bool success);

 private:
  const core::Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, WarmupEntry> entries_;
};

WarmupTable& warmup_table();

// Sends HEAD to the endpoint as configured (no path, no key, no body) on the
// provider's shared client and waits at most 2 s for the head; the outcome
// only reaches the debug log.
boost::asio::awaitable<void> warm_up_ai_connection(std::string endpoint, std::string provider_id);
boost::asio::awaitable<void> warm_up_ai_connection(std::string endpoint, std::string provider_id, WarmupTable& table,
                                                   HttpClientSets& clients);

}  // namespace orvane::net
