#include "asr/cloud/volcengine/volcengine_messages.h"

#include <tuple>

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::VolcengineUtterance> {
  using T = asr::cloud::VolcengineUtterance;
  static constexpr std::string_view name = "Utterance";
  static constexpr auto fields =
      std::tuple{field("text", &T::text, defaulted), field("start_time", &T::start_time, defaulted),
                 field("end_time", &T::end_time, defaulted), field("definite", &T::definite, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::VolcengineAsrResult> {
  using T = asr::cloud::VolcengineAsrResult;
  static constexpr std::string_view name = "AsrResult";
  static constexpr auto fields =
      std::tuple{field("text", &T::text, defaulted), field("utterances", &T::utterances, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::VolcengineAddition> {
  using T = asr::cloud::VolcengineAddition;
  static constexpr std::string_view name = "Addition";
  static constexpr auto fields = std::tuple{field("duration", &T::duration, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::VolcengineServerResponse> {
  using T = asr::cloud::VolcengineServerResponse;
  static constexpr std::string_view name = "ServerResponse";
  static constexpr auto fields = std::tuple{
      field("reqid", &T::reqid, defaulted),       field("code", &T::code, defaulted),
      field("message", &T::message, defaulted),   field("sequence", &T::sequence, defaulted),
      field("result", &T::result, defaulted),     field("addition", &T::addition, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

Result<VolcengineServerResponse> read_volcengine_response(std::string_view json) {
  return json::read_text<VolcengineServerResponse>(json);
}

}  // namespace orvane::asr::cloud
