#include "agent/codex/codex_records.h"

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<agent::codex::CodexAvailability> {
  using R = agent::codex::CodexAvailability;
  static constexpr std::string_view name = "CodexAvailability";
  static constexpr auto fields =
      std::tuple{field("available", &R::available),       field("can_start_app_server", &R::can_start_app_server),
                 field("command", &R::command),           field("version", &R::version),
                 field("failure_kind", &R::failure_kind), field("message", &R::message)};
};

template struct RecordCodec<agent::codex::CodexAvailability>;

}  // namespace orvane::json
