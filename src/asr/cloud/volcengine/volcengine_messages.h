#pragma once
// The JSON answer inside a Volcengine streaming frame (after the frame's
// header and any gzip), as the service sends it. Every key may be missing;
// unknown keys are skipped; an array of the values in this order reads too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::asr::cloud {

struct VolcengineUtterance {
  std::string text;
  std::int32_t start_time = 0;  // as the service gives it
  std::int32_t end_time = 0;
  bool definite = false;
};

struct VolcengineAsrResult {
  std::string text;
  std::optional<std::vector<VolcengineUtterance>> utterances;
};

struct VolcengineAddition {
  std::string duration;  // the service's text, never a number
};

struct VolcengineServerResponse {
  std::string reqid;
  std::int32_t code = 0;
  std::string message;
  std::int32_t sequence = 0;
  std::optional<VolcengineAsrResult> result;
  std::optional<VolcengineAddition> addition;
  // From the binary frame around the JSON, not from the JSON itself.
  std::optional<std::int32_t> protocol_sequence;
  bool is_last_package = false;
};

// One JSON value (white space around it allowed); the reader's message with
// line and column otherwise.
Result<VolcengineServerResponse> read_volcengine_response(std::string_view json);

}  // namespace orvane::asr::cloud
