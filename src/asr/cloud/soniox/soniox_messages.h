#pragma once
// One message of Soniox's realtime service. Strict about the kind of a value
// that is present, lenient about absent keys; unknown keys are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::asr::cloud {

// Prefixes of the client's read failure, followed by the reader's message.
inline constexpr std::string_view kSonioxParseFailed = "解析 Soniox ASR 响应失败: ";

struct SonioxToken {
  std::string text;  // also the markers "<fin>" and "<end>"
  bool is_final = false;
};

// The service's error code as text, whatever JSON kind it came as: numbers
// in decimal, true/false, trimmed strings (blank: none), arrays and objects
// as compact JSON.
struct SonioxErrorCode {
  std::optional<std::string> text;
};

struct SonioxResponse {
  std::vector<SonioxToken> tokens;
  bool finished = false;
  SonioxErrorCode error_code;  // present: the message reports a failure
  std::optional<std::string> error_type;
  std::optional<std::string> error_message;
  std::optional<std::string> more_info;
  std::optional<std::string> request_id;
  std::optional<std::uint64_t> final_audio_proc_ms;  // audio progress, only logged
  std::optional<std::uint64_t> total_audio_proc_ms;
};

Result<SonioxResponse> read_soniox_response(std::string_view json);

}  // namespace orvane::asr::cloud
