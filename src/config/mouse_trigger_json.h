#pragma once
// The JSON form of the mouse trigger section and of button names.
#include "config/mouse_trigger.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct EnumTraits<config::MouseButton> {
  static constexpr std::pair<config::MouseButton, std::string_view> variants[] = {
      {config::MouseButton::left, "left"},
      {config::MouseButton::right, "right"},
      {config::MouseButton::middle, "middle"},
      {config::MouseButton::button4, "button4"},
      {config::MouseButton::button5, "button5"},
  };
};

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

}  // namespace orvane::json
