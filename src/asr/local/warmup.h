#pragma once
// Loading the local model ahead of its first use: the front end's command
// and the background task that start-up spawns once. Neither reports an
// error to its caller; the outcome goes to the events "model-warmup-started",
// "model-warmup-completed" and "model-warmup-failed" and to the log.
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "asr/local/model_manager.h"
#include "config/app_config.h"

namespace orvane::asr::local {

// The command: `language` absent means the configuration's.
boost::asio::awaitable<void> warmup_model(LocalModelState& state, config::AppConfig config,
                                          std::optional<std::string> language);

// The start-up task: waits 2 s, then reads the live configuration (or, when
// `live_config` gives none, the copy taken at start-up).
boost::asio::awaitable<void> warm_up_local_model(std::shared_ptr<LocalModelState> state,
                                                 config::AppConfig startup_config,
                                                 std::function<std::optional<config::AppConfig>()> live_config);

}  // namespace orvane::asr::local
