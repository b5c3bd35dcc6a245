#pragma once
// The error object of the Aliyun Qwen and OpenAI realtime events ("ServerError"):
// four optional strings; a number in any of them fails the read.
#include <optional>
#include <string>

#include "json/record_codec.h"

namespace orvane::asr::cloud {

struct RealtimeServerError {
  std::optional<std::string> type;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::string> param;
};

}  // namespace orvane::asr::cloud

namespace orvane::json {
template <>
struct Codec<asr::cloud::RealtimeServerError> : RecordCodec<asr::cloud::RealtimeServerError> {};
extern template struct RecordCodec<asr::cloud::RealtimeServerError>;
}  // namespace orvane::json
