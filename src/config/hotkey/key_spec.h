#pragma once
// The keys a hotkey combination can name. A key is stored in config.json as its
// name; the enumerators are declared in the order of the accepted-name list that
// reading errors quote. Second names used by other keyboards (LCmd, LOption,
// LControl ...) are keys of their own that behave like their Windows twin.
#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::config {

enum class KeySpec : std::uint8_t {
  LCtrl, RCtrl, LShift, RShift, LAlt, RAlt, LWin, RWin, CapsLock,
  LCmd, RCmd, LOption, ROption, LControl, RControl, Fn,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  Space, Enter, Tab, Backspace, Escape, Delete, Insert, NumLock, ScrollLock,
  PrintScreen, Pause, UpArrow, DownArrow, LeftArrow, RightArrow, Home, End,
  PageUp, PageDown, Minus, Equal, LeftBracket, RightBracket, Semicolon, Quote,
  Comma, Period, Slash, Backslash, Backtick,
};

inline constexpr std::size_t kKeySpecCount = 106;
static_assert(static_cast<std::size_t>(KeySpec::Backtick) + 1 == kKeySpecCount);

// Modifier family of a key: two keys of one family may not share a combination.
enum class ModifierFamily : std::uint8_t { none, ctrl, shift, alt, win, caps_lock };

// The stored name ("LCtrl", "Num0", "Backtick").
std::string_view key_name(KeySpec key);
// All 106 names in declaration order.
std::span<const std::string_view> key_names();

// Short text by which validation names the key ("Ctrl", "Esc", "↑", "0").
std::string_view key_label(KeySpec key);
// Windows virtual-key code the keyboard hook matches; 0 for Fn, which has none.
std::uint32_t virtual_key_code(KeySpec key);
ModifierFamily modifier_family(KeySpec key);

}  // namespace orvane::config
