#include "input/keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace orvane::input {
namespace {

// Codes 0 to 8 and 16 to 105: the keys a hook event can name.
std::optional<HotkeyKey> key_with_code(std::uint32_t vk) {
  for (std::size_t i = 0; i < config::kKeySpecCount; ++i) {
    if (i >= 9 && i <= 15) continue;
    const auto key = static_cast<HotkeyKey>(i);
    if (config::virtual_key_code(key) == vk) return key;
  }
  return std::nullopt;
}

// Indexed by virtual-key code, built once; 0xFF marks "no key".
const std::array<std::uint8_t, 256>& key_by_code() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(0xFF);
    for (std::uint32_t vk = 1; vk < 256; ++vk)
      if (auto key = key_with_code(vk)) t[vk] = static_cast<std::uint8_t>(*key);
    return t;
  }();
  return table;
}

}  // namespace

std::optional<HotkeyKey> key_from_virtual_key(std::uint32_t vk, bool extended) {
  switch (vk) {
    case kVkShift: return extended ? HotkeyKey::RShift : HotkeyKey::LShift;
    case kVkControl: return extended ? HotkeyKey::RCtrl : HotkeyKey::LCtrl;
    case kVkMenu: return extended ? HotkeyKey::RAlt : HotkeyKey::LAlt;
    default: break;
  }
  if (vk >= 256) return std::nullopt;
  const std::uint8_t code = key_by_code()[vk];
  if (code == 0xFF) return std::nullopt;
  return static_cast<HotkeyKey>(code);
}

bool KeySet::holds_all(std::span<const HotkeyKey> keys) const {
  if (keys.empty() || empty()) return false;
  return std::ranges::all_of(keys, [this](HotkeyKey key) { return contains(key); });
}

bool KeySet::holds_any_alt_or_win() const {
  return contains(HotkeyKey::LAlt) || contains(HotkeyKey::RAlt) || contains(HotkeyKey::LWin) ||
         contains(HotkeyKey::RWin);
}

bool KeySet::holds_modifier() const {
  for (std::size_t i = 0; i <= 15; ++i)
    if (bits_.test(i) && is_modifier(static_cast<HotkeyKey>(i))) return true;
  return false;
}

bool contains_key(std::span<const HotkeyKey> keys, HotkeyKey key) { return std::ranges::find(keys, key) != keys.end(); }

bool contains_alt_or_win(std::span<const HotkeyKey> keys) {
  return std::ranges::any_of(keys, [](HotkeyKey key) { return is_alt_key(key) || is_win_key(key); });
}

std::string format_key_list(std::span<const HotkeyKey> keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += config::key_name(keys[i]);
  }
  out += "]";
  return out;
}

Result<std::uint32_t> key_from_name(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 0x41u + static_cast<std::uint32_t>(name[0] - 'a');
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    const std::string_view digits = name.substr(1);
    if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }) && digits[0] != '0') {
      const int number = std::stoi(std::string(digits));
      if (number >= 1 && number <= 12) return 0x70u + static_cast<std::uint32_t>(number - 1);
    }
  }
  static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
      {"up", 0x26},     {"down", 0x28},   {"left", 0x25},     {"right", 0x27},  {"home", 0x24},
      {"end", 0x23},    {"pageup", 0x21}, {"pagedown", 0x22}, {"enter", 0x0D}, {"return", 0x0D},
      {"esc", 0x1B},    {"escape", 0x1B}, {"del", 0x2E},      {"delete", 0x2E}, {"tab", 0x09},
      {"space", 0x20},  {"backspace", 0x08},
  };
  for (const auto& [known, code] : kNamed)
    if (known == name) return code;
  return fail(fmt::format("Unsupported key: '{}'", name));
}

std::string_view normalize_modifier_name(std::string_view name) {
  if (name == "opt" || name == "option") return "alt";
  if (name == "meta" || name == "command") return "cmd";
  if (name == "super") return "win";
  if (name == "control") return "ctrl";
  return name;
}

Result<std::uint32_t> modifier_virtual_key(std::string_view name) {
  if (name == "ctrl" || name == "cmd") return 0x11u;
  if (name == "alt") return 0x12u;
  if (name == "win") return 0x5Bu;
  if (name == "shift") return 0x10u;
  return fail(fmt::format("Unknown modifier: '{}'", name));
}

}  // namespace orvane::input
