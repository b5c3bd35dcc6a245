#include "config/hotkey/key_spec.h"

#include <array>

namespace orvane::config {
namespace {

struct KeyInfo {
  std::string_view name;
  std::string_view label;
  std::uint32_t virtual_key;
  ModifierFamily family;
};

// One row per key, in declaration order.
constexpr std::array<KeyInfo, kKeySpecCount> kKeys{{
    {"LCtrl", "Ctrl", 0xA2, ModifierFamily::ctrl},
    {"RCtrl", "Ctrl", 0xA3, ModifierFamily::ctrl},
    {"LShift", "Shift", 0xA0, ModifierFamily::shift},
    {"RShift", "Shift", 0xA1, ModifierFamily::shift},
    {"LAlt", "Alt", 0xA4, ModifierFamily::alt},
    {"RAlt", "Alt", 0xA5, ModifierFamily::alt},
    {"LWin", "Win", 0x5B, ModifierFamily::win},
    {"RWin", "Win", 0x5C, ModifierFamily::win},
    {"CapsLock", "CapsLock", 0x14, ModifierFamily::caps_lock},
    {"LCmd", "Win", 0x5B, ModifierFamily::win},
    {"RCmd", "Win", 0x5C, ModifierFamily::win},
    {"LOption", "Alt", 0xA4, ModifierFamily::alt},
    {"ROption", "Alt", 0xA5, ModifierFamily::alt},
    {"LControl", "Ctrl", 0xA2, ModifierFamily::ctrl},
    {"RControl", "Ctrl", 0xA3, ModifierFamily::ctrl},
    {"Fn", "Fn", 0x00, ModifierFamily::none},
    {"A", "A", 0x41, ModifierFamily::none},
    {"B", "B", 0x42, ModifierFamily::none},
    {"C", "C", 0x43, ModifierFamily::none},
    {"D", "D", 0x44, ModifierFamily::none},
    {"E", "E", 0x45, ModifierFamily::none},
    {"F", "F", 0x46, ModifierFamily::none},
    {"G", "G", 0x47, ModifierFamily::none},
    {"H", "H", 0x48, ModifierFamily::none},
    {"I", "I", 0x49, ModifierFamily::none},
    {"J", "J", 0x4A, ModifierFamily::none},
    {"K", "K", 0x4B, ModifierFamily::none},
    {"L", "L", 0x4C, ModifierFamily::none},
    {"M", "M", 0x4D, ModifierFamily::none},
    {"N", "N", 0x4E, ModifierFamily::none},
    {"O", "O", 0x4F, ModifierFamily::none},
    {"P", "P", 0x50, ModifierFamily::none},
    {"Q", "Q", 0x51, ModifierFamily::none},
    {"R", "R", 0x52, ModifierFamily::none},
    {"S", "S", 0x53, ModifierFamily::none},
    {"T", "T", 0x54, ModifierFamily::none},
    {"U", "U", 0x55, ModifierFamily::none},
    {"V", "V", 0x56, ModifierFamily::none},
    {"W", "W", 0x57, ModifierFamily::none},
    {"X", "X", 0x58, ModifierFamily::none},
    {"Y", "Y", 0x59, ModifierFamily::none},
    {"Z", "Z", 0x5A, ModifierFamily::none},
    {"Num0", "0", 0x30, ModifierFamily::none},
    {"Num1", "1", 0x31, ModifierFamily::none},
    {"Num2", "2", 0x32, ModifierFamily::none},
    {"Num3", "3", 0x33, ModifierFamily::none},
    {"Num4", "4", 0x34, ModifierFamily::none},
    {"Num5", "5", 0x35, ModifierFamily::none},
    {"Num6", "6", 0x36, ModifierFamily::none},
    {"Num7", "7", 0x37, ModifierFamily::none},
    {"Num8", "8", 0x38, ModifierFamily::none},
    {"Num9", "9", 0x39, ModifierFamily::none},
    {"F1", "F1", 0x70, ModifierFamily::none},
    {"F2", "F2", 0x71, ModifierFamily::none},
    {"F3", "F3", 0x72, ModifierFamily::none},
    {"F4", "F4", 0x73, ModifierFamily::none},
    {"F5", "F5", 0x74, ModifierFamily::none},
    {"F6", "F6", 0x75, ModifierFamily::none},
    {"F7", "F7", 0x76, ModifierFamily::none},
    {"F8", "F8", 0x77, ModifierFamily::none},
    {"F9", "F9", 0x78, ModifierFamily::none},
    {"F10", "F10", 0x79, ModifierFamily::none},
    {"F11", "F11", 0x7A, ModifierFamily::none},
    {"F12", "F12", 0x7B, ModifierFamily::none},
    {"F13", "F13", 0x7C, ModifierFamily::none},
    {"F14", "F14", 0x7D, ModifierFamily::none},
    {"F15", "F15", 0x7E, ModifierFamily::none},
    {"F16", "F16", 0x7F, ModifierFamily::none},
    {"F17", "F17", 0x80, ModifierFamily::none},
    {"F18", "F18", 0x81, ModifierFamily::none},
    {"F19", "F19", 0x82, ModifierFamily::none},
    {"F20", "F20", 0x83, ModifierFamily::none},
    {"F21", "F21", 0x84, ModifierFamily::none},
    {"F22", "F22", 0x85, ModifierFamily::none},
    {"F23", "F23", 0x86, ModifierFamily::none},
    {"F24", "F24", 0x87, ModifierFamily::none},
    {"Space", "Space", 0x20, ModifierFamily::none},
    {"Enter", "Enter", 0x0D, ModifierFamily::none},
    {"Tab", "Tab", 0x09, ModifierFamily::none},
    {"Backspace", "Backspace", 0x08, ModifierFamily::none},
    {"Escape", "Esc", 0x1B, ModifierFamily::none},
    {"Delete", "Delete", 0x2E, ModifierFamily::none},
    {"Insert", "Insert", 0x2D, ModifierFamily::none},
    {"NumLock", "NumLock", 0x90, ModifierFamily::none},
    {"ScrollLock", "ScrollLock", 0x91, ModifierFamily::none},
    {"PrintScreen", "PrintScreen", 0x2C, ModifierFamily::none},
    {"Pause", "Pause", 0x13, ModifierFamily::none},
    {"UpArrow", "↑", 0x26, ModifierFamily::none},
    {"DownArrow", "↓", 0x28, ModifierFamily::none},
    {"LeftArrow", "←", 0x25, ModifierFamily::none},
    {"RightArrow", "→", 0x27, ModifierFamily::none},
    {"Home", "Home", 0x24, ModifierFamily::none},
    {"End", "End", 0x23, ModifierFamily::none},
    {"PageUp", "PageUp", 0x21, ModifierFamily::none},
    {"PageDown", "PageDown", 0x22, ModifierFamily::none},
    {"Minus", "-", 0xBD, ModifierFamily::none},
    {"Equal", "=", 0xBB, ModifierFamily::none},
    {"LeftBracket", "[", 0xDB, ModifierFamily::none},
    {"RightBracket", "]", 0xDD, ModifierFamily::none},
    {"Semicolon", ";", 0xBA, ModifierFamily::none},
    {"Quote", "'", 0xDE, ModifierFamily::none},
    {"Comma", ",", 0xBC, ModifierFamily::none},
    {"Period", ".", 0xBE, ModifierFamily::none},
    {"Slash", "/", 0xBF, ModifierFamily::none},
    {"Backslash", "\\", 0xDC, ModifierFamily::none},
    {"Backtick", "`", 0xC0, ModifierFamily::none},
}};

constexpr std::array<std::string_view, kKeySpecCount> make_names() {
  std::array<std::string_view, kKeySpecCount> names{};
  for (std::size_t i = 0; i < kKeySpecCount; ++i) names[i] = kKeys[i].name;
  return names;
}
constexpr std::array<std::string_view, kKeySpecCount> kNames = make_names();

const KeyInfo& info(KeySpec key) { return kKeys[static_cast<std::size_t>(key)]; }

}  // namespace

std::string_view key_name(KeySpec key) { return info(key).name; }

std::span<const std::string_view> key_names() { return kNames; }

std::string_view key_label(KeySpec key) { return info(key).label; }
std::uint32_t virtual_key_code(KeySpec key) { return info(key).virtual_key; }
ModifierFamily modifier_family(KeySpec key) { return info(key).family; }

}  // namespace orvane::config
