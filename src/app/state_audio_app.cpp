#include "app/state_audio_app.h"

#include <nlohmann/json.hpp>

#include "config/store/config_transactions.h"
#include "core/events.h"
#include "state/app_state.h"

namespace orvane::app {

StateAudioApp::StateAudioApp(core::EventBus& events, std::shared_ptr<state::AppState> state,
                             std::shared_ptr<const config::Flag> is_recording, core::runtime::BlockingPool& saves,
                             std::function<void()> request_stop)
    : events_(events),
      state_(std::move(state)),
      is_recording_(std::move(is_recording)),
      saves_(saves),
      request_stop_(std::move(request_stop)) {}

Result<void> StateAudioApp::emit(std::string_view event_name, const nlohmann::ordered_json& payload) {
  return events_.emit(std::nullopt, event_name, [&]() -> Result<std::string> { return payload.dump(); });
}

void StateAudioApp::request_stop_recording() {
  if (request_stop_) request_stop_();
}

bool StateAudioApp::is_recording() const { return is_recording_->load(); }

std::optional<std::string> StateAudioApp::audio_device() const {
  return state_->config->with([](const config::AppConfig& config) { return config.audio_device; });
}

Result<void> StateAudioApp::save_selected_audio_device(std::string_view label,
                                                       const std::optional<std::string>& selection) {
  auto saved = config::run_config_transaction(
      *state_->config, label, [&](config::AppConfig& next, const config::AppConfig&) -> Result<void> {
        next.audio_device = selection;
        return {};
      });
  if (!saved) return std::unexpected(saved.error());
  return {};
}

void StateAudioApp::post_audio_device_auto_revert(std::string_view label, std::function<void(Result<void>)> done) {
  config::post_audio_device_auto_revert(saves_, state_->config, std::string(label),
                                        [done = std::move(done)](Result<config::AppConfig> saved) {
                                          if (saved) {
                                            done({});
                                          } else {
                                            done(std::unexpected(saved.error()));
                                          }
                                        });
}

Result<void> StateAudioApp::revert_fixed_device_to_auto(std::string_view label, std::string_view expected_name) {
  auto saved = config::save_auto_selected_device(*state_->config, label, expected_name);
  if (!saved) return std::unexpected(saved.error());
  return {};
}

}  // namespace orvane::app
