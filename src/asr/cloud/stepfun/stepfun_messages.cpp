/*
 * Maps the JSON text of one event onto StepFunSsePayload. The field table ties four JSON keys to
 * their members, and the read function hands the text to the generic record reader, returning a
 * payload or an error.
 */
#include "asr/cloud/stepfun/stepfun_messages.h"

#include <tuple>

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::StepFunSsePayload> {
  using T = asr::cloud::StepFunSsePayload;
  static constexpr std::string_view name = "StepFunSsePayload";
  static constexpr auto fields =
      std::tuple{field("type", &T::type, defaulted), field("delta", &T::delta, defaulted),
                 field("text", &T::text, defaulted), field("message", &T::message, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

Result<StepFunSsePayload> read_stepfun_payload(std::string_view json) {
  return json::read_text<StepFunSsePayload>(json);
}

}  // namespace orvane::asr::cloud
