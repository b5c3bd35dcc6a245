#include "recording/session/session_helpers.h"

#include <algorithm>

#include "asr/speech_providers.h"
#include "core/text.h"
#include "recording/session/processing_timeout.h"

namespace orvane::recording {

bool has_text(const std::optional<std::string>& value) {
  return value && !core::trim_white_space(*value).empty();
}

std::optional<std::string> current_auth_token_opt(const state::AppState& state) { return state.auth_token->get(); }

bool has_login_token(const state::AppState& state) {
  auto token = state.auth_token->get();
  return token && !token->empty();
}

bool ai_correction_switched_on(const config::AppConfig& config) {
  if (config.ai && config.ai->correction && config.ai->correction->enabled) return *config.ai->correction->enabled;
  return config.legacy_ai_correction.enable_ai_correction.value_or(true);
}

bool ai_correction_ready(RecordingNeighbours& neighbours, const config::AppConfig& config) {
  return ai_correction_switched_on(config) && neighbours.enabled_correction_provider(config).has_value();
}

std::string ai_correction_provider_label(RecordingNeighbours& neighbours, const config::AppConfig& config) {
  if (!ai_correction_switched_on(config)) return "disabled";
  return neighbours.enabled_correction_provider(config).value_or("disabled");
}

AsrModelName current_asr_model_name(const config::AppConfig& config) {
  return {config::asr_provider_id(config), asr::speech_model_name(*config.asr)};
}

std::string asr_provider_or_default(const std::optional<std::string>& provider) {
  return provider.value_or("aliyun_qwen");
}

std::uint64_t processing_timeout_secs(std::uint64_t audio_seconds) {
  const std::uint64_t doubled = audio_seconds > UINT64_MAX / 2 ? UINT64_MAX / 2 : audio_seconds * 2;
  return std::max<std::uint64_t>(doubled, 30) + 30;
}

void arm_processing_timeout(RecordingApp& app, std::uint64_t seconds) {
  app.recording_state->arm_processing_timeout(app.runtime.spawn(processing_timeout_task(app, seconds)));
}

}  // namespace orvane::recording
