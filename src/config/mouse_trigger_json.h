#pragma once
// The JSON form of button names, and the codec of the mouse trigger section,
// compiled once in mouse_trigger_json.cpp beside its field table.
#include "config/mouse_trigger.h"
#include "json/read_write.h"
#include "json/record_codec.h"
#include "json/record_table.h"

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

template <>
struct Codec<config::MouseTriggerConfig> : RecordCodec<config::MouseTriggerConfig> {};
extern template struct RecordCodec<config::MouseTriggerConfig>;

}  // namespace orvane::json
