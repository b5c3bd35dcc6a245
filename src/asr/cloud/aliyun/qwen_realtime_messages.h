#pragma once
// The events of Aliyun's Qwen realtime speech service. The strict reading
// needs `type`; when it fails, a second, lenient reading keeps what it can
// of an object with a string `type`.
#include <optional>
#include <string>
#include <string_view>

#include "asr/cloud/realtime_server_error.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::asr::cloud {

struct QwenServerEvent {
  std::string type;
  std::optional<std::string> event_id;
  std::optional<json::Value> item;  // kept whole, whatever its kind
  std::optional<std::string> transcript;
  std::optional<RealtimeServerError> error;
};

// Strict reading only.
Result<QwenServerEvent> read_qwen_event_strict(std::string_view json);

// Strict, then lenient: `event_id` and `transcript` only when strings, `item`
// as it is, never `error`. Neither: "Failed to parse server event: " and the
// strict reading's message. Logs the strict reading's failure.
Result<QwenServerEvent> read_qwen_event(std::string_view json);

// The session's failure for an "error" event: "code: text", with "unknown"
// and "Unknown error" for what is missing.
std::string qwen_error_text(const RealtimeServerError& error);

}  // namespace orvane::asr::cloud
