#pragma once
// AsrUserError: a speech failure as the user meets it, with the event the
// dictation pipeline emits for it; and the tests that turn a recording or a
// failure text into one. Pure; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::asr {

enum class AsrErrorKind { MicrophoneSilent, ConfigInvalid, NetworkError, ProviderError };

struct AsrUserError {
  std::string message;         // Chinese; also the event's payload
  std::string_view event;      // "asr-error" or "microphone-error"
  AsrErrorKind kind = AsrErrorKind::ProviderError;
};

// "MicrophoneSilent", "ConfigInvalid", "NetworkError", "ProviderError".
std::string_view asr_error_kind_name(AsrErrorKind kind);

AsrUserError config_invalid_error(std::string message);

// At least one second at 48 kHz (48,000 samples), every one exactly 0.
std::optional<AsrUserError> detect_silent_microphone(std::span<const std::int16_t> samples);

// The text reads as a network, connection or time-out failure.
bool is_network_error_text(std::string_view text);

// The message unchanged, event "asr-error", kind NetworkError or ProviderError.
AsrUserError classify_asr_error(std::string message);
AsrUserError classify_asr_transport_error(std::string message);

}  // namespace orvane::asr
