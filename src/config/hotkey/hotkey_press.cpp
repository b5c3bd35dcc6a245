#include "config/hotkey/hotkey_press.h"

namespace orvane::config {

std::string fmt_hotkey_press_action(HotkeyPressAction action) { return std::string(press_action_name(action)); }
std::string fmt_hotkey_press_mode(HotkeyPressMode mode) { return std::string(press_mode_name(mode)); }
std::string fmt_hotkey_press_mode(const std::optional<HotkeyPressMode>& mode) {
  if (!mode) return "None";
  return "Some(" + fmt_hotkey_press_mode(*mode) + ")";
}

}  // namespace orvane::config
