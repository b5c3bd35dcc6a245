#include "asr/local/warmup.h"

#include <chrono>
#include <vector>

#include "asr/local/local_stream.h"
#include "asr/local/log_target.h"
#include "asr/local/model_files.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "log/log.h"

namespace orvane::asr::local {

namespace {
constexpr std::size_t kWarmupSamples = 4800;  // 100 ms of silence at 48 kHz

template <class Map>
std::size_t drop_other_models(Map& entries, const std::string& keep) {
  return std::erase_if(entries, [&](const auto& entry) { return entry.first != keep; });
}

// Loads the recogniser and pushes the silent buffer through it; the error message on failure.
boost::asio::awaitable<std::optional<std::string>> load_and_prime(LocalModelState& state,
                                                                  std::optional<std::string> language) {
  auto stream = co_await load_local_recognizer(state, new_local_asr_request(std::move(language), kDefaultModelType));
  if (!stream) co_return stream.error();
  const std::vector<std::int16_t> silence(kWarmupSamples, 0);
  (void)co_await (*stream)->send_audio(silence);
  (void)co_await (*stream)->close();
  co_return std::nullopt;
}

void report_failure(const ModelManager& manager, const std::string& error) {
  log::error(kLogTarget, "[Warmup] Failed to warmup model: {}", error);
  send_model_event(manager, "model-warmup-failed", error);
}

}  // namespace

boost::asio::awaitable<void> warmup_model(LocalModelState& state, config::AppConfig config,
                                          std::optional<std::string> language) {
  ModelManager& manager = *state.manager;
  if (config::asr_provider_id(config) != "local") {
    log::debug(kLogTarget, "[Warmup] Skipping - non-local ASR provider selected: {}", config::asr_provider_id(config));
    co_return;
  }
  log::debug(kLogTarget, "[Warmup] Starting ONNX model warmup...");
  send_model_event(manager, "model-warmup-started", nullptr);
  if (!language) language = config.language;
  if (!local_model_file_path(manager.models_dir, kDefaultModelType)) {
    log::debug(kLogTarget, "[Warmup] Skipping - local model not downloaded");
    co_return;
  }
  std::size_t dropped = 0;
  {
    auto guard = co_await state.session_cache->lock.lock();
    dropped = drop_other_models(state.session_cache->sessions, kDefaultModelType);
  }
  if (dropped > 0) log::info(kLogTarget, "[ASR] Unloaded {} model(s), keeping: {}", dropped, kDefaultModelType);
  {
    auto guard = co_await state.token_table_cache->lock.lock();
    drop_other_models(state.token_table_cache->tables, kDefaultModelType);
  }
  if (auto error = co_await load_and_prime(state, std::move(language))) {
    report_failure(manager, *error);
    co_return;
  }
  log::debug(kLogTarget, "[Warmup] Model loaded and cached successfully");
  send_model_event(manager, "model-warmup-completed", nullptr);
}

boost::asio::awaitable<void> warm_up_local_model(std::shared_ptr<LocalModelState> state,
                                                 config::AppConfig startup_config,
                                                 std::function<std::optional<config::AppConfig>()> live_config) {
  co_await core::runtime::sleep(std::chrono::seconds(2));
  const config::AppConfig config = live_config ? live_config().value_or(startup_config) : startup_config;
  if (config::asr_provider_id(config) != "local") {
    log::debug(kLogTarget, "[Warmup] Skipping - non-local ASR provider configured: {}", config::asr_provider_id(config));
    co_return;
  }
  ModelManager& manager = *state->manager;
  const std::string model_id = kDefaultModelType;
  if (!local_model_file_path(manager.models_dir, model_id)) {
    auto complete = [models_dir = manager.models_dir, model_id] { complete_model_folder(models_dir, model_id); };
    co_await core::runtime::spawn_blocking(std::move(complete));
    (void)co_await copy_download_state(*manager.download_state);  // waits out a holder of the state lock
    log::debug(kLogTarget, "[Warmup] Local model '{}' not downloaded yet, skipping warmup", model_id);
    co_return;
  }
  (void)co_await copy_download_state(*manager.download_state);
  send_model_event(manager, "model-warmup-started", nullptr);
  if (auto error = co_await load_and_prime(*state, config.language)) {
    report_failure(manager, *error);
    co_return;
  }
  log::debug(kLogTarget, "[Warmup] Model warmup completed");
  send_model_event(manager, "model-warmup-completed", nullptr);
}

}  // namespace orvane::asr::local
