/*
 * Turns one realtime message into a struct and judges and words the failures it may carry. The
 * field table drives the JSON reading; the other two functions work on what it yields.
 */
#include "asr/cloud/elevenlabs/elevenlabs_messages.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "asr/cloud/error_text.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::ElevenLabsServerEvent> {
  using T = asr::cloud::ElevenLabsServerEvent;
  static constexpr std::string_view name = "ServerEvent";
  static constexpr auto fields = std::tuple{
      field("message_type", &T::message_type, defaulted), field("text", &T::text, defaulted),
      field("error_type", &T::error_type, defaulted),     field("message", &T::message, defaulted),
      field("detail", &T::detail, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

Result<ElevenLabsServerEvent> read_elevenlabs_event(std::string_view json) {
  return json::read_text<ElevenLabsServerEvent>(json);
}

bool is_elevenlabs_error_kind(std::string_view message_type) {
  // The size is written by hand: a larger one would pad the list with empty names, and a message
  // without a type would then count as an error. The match is exact.
  static constexpr std::array<std::string_view, 13> kErrorKinds = {
      "error",           "auth_error",         "input_error",         "rate_limited",
      "quota_exceeded",  "queue_overflow",     "commit_throttled",    "unaccepted_terms",
      "transcriber_error", "resource_exhausted", "chunk_size_exceeded", "session_time_limit_exceeded",
      "insufficient_audio_activity"};
  return std::ranges::find(kErrorKinds, message_type) != kErrorKinds.end();
}

std::string elevenlabs_error_text(const ElevenLabsServerEvent& event) {
  // The kind is copied into an optional because join_error_parts takes pointers to optionals. Kind
  // "auth_error" with only detail "bad key" gives "auth_error: bad key".
  const std::optional<std::string> kind = event.message_type;
  const std::optional<std::string>& message = event.message ? event.message : event.detail;
  return join_error_parts({&kind, &event.error_type, &message});
}

}  // namespace orvane::asr::cloud
