#pragma once
// The speech performance test: the built-in clip through the selected speech
// service (or the device model), as dictation would send it, and the time
// the service took. Uses the configuration handed in, not the stored one;
// records nothing and touches neither the clipboard nor the history.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/dictionary/dictionary_entry.h"
#include "core/result.h"

namespace orvane::asr::local {
struct LocalModelState;
}

namespace orvane::asr::cloud {

struct AsrPerformanceResult {
  bool success = true;
  std::string transcription_text{};
  double audio_duration_secs = 0;
  double transcription_time_secs = 0;
  double speed_multiplier = 0;
};

// One JSON object, keys in declaration order, non-finite numbers as null.
std::string write_asr_performance_result(const AsrPerformanceResult& result);

// What the test reads of the running application.
struct PerformanceTestEnv {
  std::optional<std::string> login_token{};
  std::vector<config::DictionaryEntry> dictionary{};
  std::function<void()> emit_auth_expired{};
  std::shared_ptr<local::LocalModelState> models{};  // the local recogniser's cache
};

// The JSON text of AsrPerformanceResult, or the message of the failure.
boost::asio::awaitable<Result<std::string>> test_asr_performance(config::AppConfig config, PerformanceTestEnv env);

}  // namespace orvane::asr::cloud
