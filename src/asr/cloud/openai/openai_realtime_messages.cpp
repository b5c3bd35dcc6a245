/*
 * Maps a server event's JSON onto OpenAiServerEvent through a field table given to the JSON
 * reader, and words the error such an event may carry.
 */
#include "asr/cloud/openai/openai_realtime_messages.h"

#include <tuple>

#include "asr/cloud/error_text.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::OpenAiServerEvent> {
  using T = asr::cloud::OpenAiServerEvent;
  static constexpr std::string_view name = "ServerEvent";
  // A `defaulted` key may be absent from the event and then leaves its member unset.
  static constexpr auto fields =
      std::tuple{field("type", &T::type, required), field("transcript", &T::transcript, defaulted),
                 field("delta", &T::delta, defaulted), field("error", &T::error, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

Result<OpenAiServerEvent> read_openai_realtime_event(std::string_view json) {
  return json::read_text<OpenAiServerEvent>(json);
}

std::string openai_realtime_error_text(const std::optional<RealtimeServerError>& error) {
  if (!error) return join_error_parts({});
  // A local because the list below holds pointers: it must live until join_error_parts returns.
  std::optional<std::string> param;
  if (error->param) param = "param=" + *error->param;
  return join_error_parts({&error->code, &error->type, &error->message, &param});
}

}  // namespace orvane::asr::cloud
