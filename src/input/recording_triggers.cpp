#include "input/recording_triggers.h"

#include <array>

namespace orvane::input {

std::string_view request_source_name(RecordingRequestSource source) {
  static constexpr std::array<std::string_view, 5> kNames{"Hook", "Poll", "UI", "Timeout", "System"};
  return kNames[static_cast<std::size_t>(source)];
}

}  // namespace orvane::input
