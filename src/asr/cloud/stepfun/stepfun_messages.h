#pragma once
// The payload of one server-sent event of StepFun's transcription stream.
// Every key may be missing; unknown keys are skipped.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kStepFunParseFailed = "阶跃星辰 ASR 返回解析失败: ";

struct StepFunSsePayload {
  std::string type;  // "transcript.text.delta", "transcript.text.done", "error"; others are skipped
  std::optional<std::string> delta;
  std::optional<std::string> text;
  std::optional<std::string> message;
};

Result<StepFunSsePayload> read_stepfun_payload(std::string_view json);

}  // namespace orvane::asr::cloud
