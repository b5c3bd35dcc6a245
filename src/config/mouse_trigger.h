#pragma once
// Which mouse buttons start dictation. The on/off switch is the root key
// `enable_mouse_trigger`; this is the `mouse_trigger` section.
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace orvane::config {

enum class MouseButton { left, right, middle, button4, button5 };

// The stored name: "left", "right", "middle", "button4", "button5".
std::string_view mouse_button_name(MouseButton button);
// The name shown in log lines of the mouse monitor: "左键", "右键", "中键", "侧键1", "侧键2".
std::string_view mouse_button_display_name(MouseButton button);
// The debug name: "Left", "Right", "Middle", "Button4", "Button5".
std::string_view mouse_button_debug_name(MouseButton button);

struct MouseTriggerConfig {
  // The section's former switch, read from the key "enabled" and never written;
  // only the save and the migration look at it, while `enable_mouse_trigger` is unset.
  std::optional<bool> legacy_enabled;
  std::optional<MouseButton> recording_button;  // records while held
  std::optional<MouseButton> freemode_button;   // click starts free mode, next click stops it
  // The same button in both roles works in dual mode (short click / long press).

  bool operator==(const MouseTriggerConfig&) const = default;
};

// The middle button in dual mode, `enabled` unset: the only section the
// system itself stores for a switched-on trigger.
MouseTriggerConfig default_mouse_trigger_config();

}  // namespace orvane::config

// Debug form for log lines, e.g.
// MouseTriggerConfig { legacy_enabled: None, recording_button: Some(Middle), freemode_button: None }
template <>
struct fmt::formatter<orvane::config::MouseButton> : fmt::formatter<std::string_view> {
  auto format(orvane::config::MouseButton button, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(orvane::config::mouse_button_debug_name(button), ctx);
  }
};
template <>
struct fmt::formatter<orvane::config::MouseTriggerConfig> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const orvane::config::MouseTriggerConfig& config,
                                       fmt::format_context& ctx) const;
};
