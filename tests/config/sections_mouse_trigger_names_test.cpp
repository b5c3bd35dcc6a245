#include <gtest/gtest.h>

#include <fmt/format.h>

#include "config/mouse_trigger.h"

namespace orvane::config {
namespace {

TEST(MouseTriggerNames, EachButtonHasItsStoredDisplayAndDebugName) {
  struct Case {
    MouseButton button;
    const char* stored;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {MouseButton::left, "left", "左键", "Left"},
      {MouseButton::right, "right", "右键", "Right"},
      {MouseButton::middle, "middle", "中键", "Middle"},
      {MouseButton::button4, "button4", "侧键1", "Button4"},
      {MouseButton::button5, "button5", "侧键2", "Button5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mouse_button_name(c.button), c.stored);
    EXPECT_EQ(mouse_button_display_name(c.button), c.display);
    EXPECT_EQ(fmt::format("{}", c.button), c.debug);
  }
}

TEST(MouseTriggerNames, DebugFormListsTheThreeFieldsInOrder) {
  EXPECT_EQ(fmt::format("{}", MouseTriggerConfig{}),
            "MouseTriggerConfig { legacy_enabled: None, recording_button: None, freemode_button: None }");
  const MouseTriggerConfig mixed{
      .legacy_enabled = true, .recording_button = MouseButton::button4, .freemode_button = std::nullopt};
  EXPECT_EQ(fmt::format("{}", mixed),
            "MouseTriggerConfig { legacy_enabled: Some(true), recording_button: Some(Button4), freemode_button: None }");
  EXPECT_EQ(fmt::format("{}", default_mouse_trigger_config()),
            "MouseTriggerConfig { legacy_enabled: None, recording_button: Some(Middle), freemode_button: Some(Middle) }");
}

}  // namespace
}  // namespace orvane::config
