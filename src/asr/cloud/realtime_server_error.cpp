#include "asr/cloud/realtime_server_error.h"

#include <tuple>

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::RealtimeServerError> {
  using T = asr::cloud::RealtimeServerError;
  static constexpr std::string_view name = "ServerError";
  static constexpr auto fields =
      std::tuple{field("type", &T::type, defaulted), field("code", &T::code, defaulted),
                 field("message", &T::message, defaulted), field("param", &T::param, defaulted)};
};

template struct RecordCodec<asr::cloud::RealtimeServerError>;

}  // namespace orvane::json
