#pragma once
// The messages of ElevenLabs' realtime speech-to-text. No key is required;
// unknown keys are skipped.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kElevenLabsParseFailed = "解析 ElevenLabs ASR 响应失败: ";

struct ElevenLabsServerEvent {
  std::string message_type;
  std::optional<std::string> text;
  std::optional<std::string> error_type;
  std::optional<std::string> message;
  std::optional<std::string> detail;
};

Result<ElevenLabsServerEvent> read_elevenlabs_event(std::string_view json);

// The message kinds that end the session as a failure ("error",
// "auth_error", "quota_exceeded" ...).
bool is_elevenlabs_error_kind(std::string_view message_type);

// The non-blank kind, error type and message (or detail without a message)
// joined with ": ", else "unknown error".
std::string elevenlabs_error_text(const ElevenLabsServerEvent& event);

}  // namespace orvane::asr::cloud
