#include "config/mouse_trigger_json.h"

#include <tuple>

#include "json/record.h"

namespace orvane::json {

// `enabled` is read (with a default in the array form too) but never written;
// the buttons are written as names or null and both are needed in the array form.
template <>
struct RecordTraits<config::MouseTriggerConfig> {
  using R = config::MouseTriggerConfig;
  static constexpr std::string_view name = "MouseTriggerConfig";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::legacy_enabled, defaulted, never_write),
      field("recording_button", &R::recording_button),
      field("freemode_button", &R::freemode_button),
  };
};

template struct RecordCodec<config::MouseTriggerConfig>;

}  // namespace orvane::json
