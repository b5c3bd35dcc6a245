#pragma once
// The events of OpenAI's realtime transcription service. `type` is
// required; unknown keys are skipped.
#include <optional>
#include <string>
#include <string_view>

#include "asr/cloud/realtime_server_error.h"
#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kOpenAiRealtimeParseFailed = "解析 OpenAI Realtime ASR 响应失败: ";

struct OpenAiServerEvent {
  std::string type;
  std::optional<std::string> transcript;  // a completed transcription
  std::optional<std::string> delta;       // a piece of a delta event
  std::optional<RealtimeServerError> error;
};

Result<OpenAiServerEvent> read_openai_realtime_event(std::string_view json);

// The session's failure for an "error" event: the non-blank code, type,
// message and "param=" + param joined with ": ", else "unknown error".
std::string openai_realtime_error_text(const std::optional<RealtimeServerError>& error);

}  // namespace orvane::asr::cloud
