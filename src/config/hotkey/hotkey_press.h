#pragma once
// What a short or a long press of the unified hotkey (or of the mouse trigger's
// button) starts. Both enumerations are stored by their names.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::config {

// Which press records dictation while the press actions are unset.
enum class HotkeyPressMode : std::uint8_t { ShortPressRecord, LongPressRecord };

// `None` is a stored action of its own ("start nothing"), not an unset value.
enum class HotkeyPressAction : std::uint8_t { VoiceInput, VoiceAssistant, None };

inline constexpr std::array<std::string_view, 2> kHotkeyPressModeNames{"ShortPressRecord", "LongPressRecord"};
inline constexpr std::array<std::string_view, 3> kHotkeyPressActionNames{"VoiceInput", "VoiceAssistant", "None"};

constexpr std::string_view press_mode_name(HotkeyPressMode mode) {
  return kHotkeyPressModeNames[static_cast<std::size_t>(mode)];
}
constexpr std::string_view press_action_name(HotkeyPressAction action) {
  return kHotkeyPressActionNames[static_cast<std::size_t>(action)];
}

// Debug texts of log lines: the variant name; an optional mode prints as
// "None" or "Some(ShortPressRecord)".
std::string fmt_hotkey_press_action(HotkeyPressAction action);
std::string fmt_hotkey_press_mode(HotkeyPressMode mode);
std::string fmt_hotkey_press_mode(const std::optional<HotkeyPressMode>& mode);

}  // namespace orvane::config
