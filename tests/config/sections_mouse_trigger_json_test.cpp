#include <gtest/gtest.h>

#include "config/mouse_trigger_json.h"
#include "record_read_check.h"

namespace orvane::config {
namespace {

using testing::check_reads;
using testing::check_written;
using testing::ReadCase;

MouseTriggerConfig trigger(std::optional<bool> enabled, std::optional<MouseButton> recording,
                           std::optional<MouseButton> freemode) {
  return {.legacy_enabled = enabled, .recording_button = recording, .freemode_button = freemode};
}

constexpr const char* kUnknownButton =
    "unknown variant `{}`, expected one of `left`, `right`, `middle`, `button4`, `button5`";

std::string unknown_button(std::string_view name) {
  std::string message = kUnknownButton;
  message.replace(message.find("{}"), 2, name);
  return message;
}

TEST(MouseTriggerJson, SectionReads) {
  const ReadCase<MouseTriggerConfig> cases[] = {
      {"empty object", "{}", trigger(std::nullopt, std::nullopt, std::nullopt)},
      {"recording button only", R"({"recording_button":"middle"})",
       trigger(std::nullopt, MouseButton::middle, std::nullopt)},
      {"dual mode with the old switch", R"({"enabled":true,"recording_button":"left","freemode_button":"left"})",
       trigger(true, MouseButton::left, MouseButton::left)},
      {"nulls leave members unset", R"({"enabled":null,"recording_button":null,"freemode_button":null})",
       trigger(std::nullopt, std::nullopt, std::nullopt)},
      {"button as single-key object", R"({"freemode_button":{"button4":null}})",
       trigger(std::nullopt, std::nullopt, MouseButton::button4)},
      {"extra keys dropped", R"({"extra":[1,{"a":null}],"freemode_button":"button5"})",
       trigger(std::nullopt, std::nullopt, MouseButton::button5)},
      {"capitalised name", R"({"recording_button":"Middle"})", std::nullopt, unknown_button("Middle")},
      {"name outside the list", R"({"recording_button":"wheel"})", std::nullopt, unknown_button("wheel")},
      {"object naming no button", R"({"recording_button":{"wheel":null}})", std::nullopt, unknown_button("wheel")},
      {"button object holding a value", R"({"recording_button":{"button4":{}}})", std::nullopt,
       "invalid type: map, expected unit"},
      {"number as button", R"({"recording_button":2})", std::nullopt,
       "invalid type: integer `2`, expected string or map", "expected value"},
      {"old switch as text", R"({"enabled":"true"})", std::nullopt,
       "invalid type: string \"true\", expected a boolean"},
      {"array of three", R"([null,"middle","middle"])", default_mouse_trigger_config()},
      {"array with a null button", R"([true,"left",null])", trigger(true, MouseButton::left, std::nullopt)},
      {"empty array", "[]", std::nullopt, "invalid length 1, expected struct MouseTriggerConfig with 3 elements"},
      {"array of one", "[true]", std::nullopt,
       "invalid length 1, expected struct MouseTriggerConfig with 3 elements"},
      {"array of two", R"([true,"left"])", std::nullopt,
       "invalid length 2, expected struct MouseTriggerConfig with 3 elements"},
      {"array of four", "[null,null,null,null]", std::nullopt, "invalid length 4, expected fewer elements in array",
       "trailing characters"},
      {"number section", "0", std::nullopt, "invalid type: integer `0`, expected struct MouseTriggerConfig"},
      {"null section", "null", std::nullopt, "invalid type: null, expected struct MouseTriggerConfig"},
      {"repeated key", R"({"freemode_button":null,"freemode_button":"left"})", std::nullopt, "",
       "duplicate field `freemode_button`", true},
  };
  check_reads(cases);
  EXPECT_EQ(json::read_value<MouseTriggerConfig>(json::Value::object({{"recording_button", json::Value::object()}}))
                .error(),
            "invalid value: map, expected map with a single key");
}

TEST(MouseTriggerJson, WriterLeavesOutTheOldSwitch) {
  check_written(trigger(true, MouseButton::left, MouseButton::left),
                R"({"recording_button":"left","freemode_button":"left"})");
  check_written(trigger(true, MouseButton::middle, std::nullopt),
                R"({"recording_button":"middle","freemode_button":null})");
  check_written(trigger(std::nullopt, MouseButton::button4, MouseButton::button5),
                R"({"recording_button":"button4","freemode_button":"button5"})");
  const auto read_back =
      json::read_text<MouseTriggerConfig>(json::write_pretty(trigger(false, MouseButton::right, std::nullopt)));
  EXPECT_EQ(read_back, trigger(std::nullopt, MouseButton::right, std::nullopt));
}

}  // namespace
}  // namespace orvane::config
