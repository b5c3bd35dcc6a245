#pragma once
// Small operations shared by the gateway, the session start and stop, the
// processing timeout, the cancel and the recognition pipeline: configuration
// facts, the login token, and the timers of a session.
#include <cstdint>
#include <optional>
#include <string>

#include "config/app_config.h"
#include "recording/recording_app.h"
#include "recording/recording_state.h"
#include "state/app_state.h"

namespace orvane::recording {

// Set and not blank (White_Space trimmed at both ends).
bool has_text(const std::optional<std::string>& value);

std::optional<std::string> current_auth_token_opt(const state::AppState& state);
bool has_login_token(const state::AppState& state);

// `ai.correction.enabled` when the AI section and the switch are there, else
// the legacy `enable_ai_correction`; on when neither is set.
bool ai_correction_switched_on(const config::AppConfig& config);
// Switched on and an enabled correction provider resolves.
bool ai_correction_ready(RecordingNeighbours& neighbours, const config::AppConfig& config);
// The enabled correction provider's id, or "disabled".
std::string ai_correction_provider_label(RecordingNeighbours& neighbours, const config::AppConfig& config);

struct AsrModelName {
  std::string provider;
  std::optional<std::string> model;
};
// The selected speech provider and the model its table entry names.
AsrModelName current_asr_model_name(const config::AppConfig& config);

// The id, or "aliyun_qwen" when none is given.
std::string asr_provider_or_default(const std::optional<std::string>& provider);

// max(2 × seconds, 30) + 30: how long processing may take for that much audio.
std::uint64_t processing_timeout_secs(std::uint64_t audio_seconds);

// Replaces the processing timeout with one of `seconds`.
void arm_processing_timeout(RecordingApp& app, std::uint64_t seconds);

}  // namespace orvane::recording
