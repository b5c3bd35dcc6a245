#pragma once
// The key vocabulary of the triggers. Hotkeys are made of config::KeySpec
// values; inside the state machines a key is identified by its Windows
// virtual-key code, which every desktop backend maps its own key ids to.
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/hotkey/key_spec.h"
#include "core/result.h"

namespace orvane::input {

using HotkeyKey = config::KeySpec;

// Virtual-key codes the state machines name.
inline constexpr std::uint32_t kVkShift = 0x10;
inline constexpr std::uint32_t kVkControl = 0x11;
inline constexpr std::uint32_t kVkMenu = 0x12;
inline constexpr std::uint32_t kVkEscape = 0x1B;
inline constexpr std::uint32_t kVkReturn = 0x0D;
// Unassigned code pressed and released to keep a lone Alt or Win release
// from opening the window menu or the start menu.
inline constexpr std::uint32_t kVkMenuMask = 0xE8;

// Codes 0 to 15 except CapsLock.
constexpr bool is_modifier(HotkeyKey key) {
  const auto code = static_cast<std::uint8_t>(key);
  return code <= 15 && key != HotkeyKey::CapsLock;
}
constexpr bool is_alt_key(HotkeyKey key) { return key == HotkeyKey::LAlt || key == HotkeyKey::RAlt; }
constexpr bool is_win_key(HotkeyKey key) { return key == HotkeyKey::LWin || key == HotkeyKey::RWin; }

// The key a hook event stands for: generic Shift, Control and Alt codes are
// the right-hand key when `extended`, else the left-hand one; the second names
// (LCmd ... Fn) never come from a hook. None for any other code.
std::optional<HotkeyKey> key_from_virtual_key(std::uint32_t vk, bool extended);

// A set of held keys, small enough to copy and test without allocation.
class KeySet {
 public:
  bool contains(HotkeyKey key) const { return bits_.test(index(key)); }
  void insert(HotkeyKey key) { bits_.set(index(key)); }
  bool erase(HotkeyKey key) {
    const bool had = contains(key);
    bits_.reset(index(key));
    return had;
  }
  void clear() { bits_.reset(); }
  bool empty() const { return bits_.none(); }
  std::size_t size() const { return bits_.count(); }
  // "All present": a non-empty list whose every key is held, in a non-empty set.
  bool holds_all(std::span<const HotkeyKey> keys) const;
  bool holds_any_alt_or_win() const;
  bool holds_modifier() const;
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < config::kKeySpecCount; ++i)
      if (bits_.test(i)) f(static_cast<HotkeyKey>(i));
  }
  bool operator==(const KeySet&) const = default;

 private:
  static std::size_t index(HotkeyKey key) { return static_cast<std::size_t>(key); }
  std::bitset<config::kKeySpecCount> bits_;
};

bool contains_key(std::span<const HotkeyKey> keys, HotkeyKey key);
bool contains_alt_or_win(std::span<const HotkeyKey> keys);
// "[LAlt, Space]", the list form of log lines.
std::string format_key_list(std::span<const HotkeyKey> keys);

// Key names of synthetic input ("a", "f5", "enter" ...), matched exactly.
Result<std::uint32_t> key_from_name(std::string_view name);
// "opt"/"option" -> "alt", "meta"/"command" -> "cmd", "super" -> "win", "control" -> "ctrl".
std::string_view normalize_modifier_name(std::string_view name);
// "ctrl"/"cmd" 0x11, "alt" 0x12, "win" 0x5B, "shift" 0x10.
Result<std::uint32_t> modifier_virtual_key(std::string_view name);

}  // namespace orvane::input
